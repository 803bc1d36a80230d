#pragma once
// Marks the declarations that libvellum exports; everything else is hidden.
#define VELLUM_API __attribute__((visibility("default")))
