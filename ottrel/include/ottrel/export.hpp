#pragma once
// Marks the declarations that libottrel exports; everything else is hidden.
#define OTTREL_API __attribute__((visibility("default")))
