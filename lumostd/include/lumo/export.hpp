#pragma once
// Marks the declarations that liblumostd exports; everything else is hidden.
#define LUMO_API __attribute__((visibility("default")))
