#pragma once
// Marks the declarations that libardeck exports; everything else is hidden.
#define ARDECK_API __attribute__((visibility("default")))
