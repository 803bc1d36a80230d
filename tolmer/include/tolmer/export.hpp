#pragma once
// Marks the declarations that libtolmer exports; everything else is hidden.
#define TOLMER_API __attribute__((visibility("default")))
