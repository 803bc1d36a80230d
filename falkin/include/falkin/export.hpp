#pragma once
// Marks the declarations that libfalkin exports; everything else is hidden.
#define FALKIN_API __attribute__((visibility("default")))
