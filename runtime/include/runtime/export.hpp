#pragma once
// Marks the declarations that libruntime exports; everything else is hidden.
#define RT_API __attribute__((visibility("default")))
