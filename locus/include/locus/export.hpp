#pragma once
// Marks the declarations that liblocus exports; everything else is hidden.
#define LOCUS_API __attribute__((visibility("default")))
