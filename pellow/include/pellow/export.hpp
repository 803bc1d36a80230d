#pragma once
// Marks the declarations that libpellow exports; everything else is hidden.
#define PELLOW_API __attribute__((visibility("default")))
