#pragma once
// Marks the declarations that libolvexplatform exports; everything else is hidden.
#define PLATFORM_API __attribute__((visibility("default")))
