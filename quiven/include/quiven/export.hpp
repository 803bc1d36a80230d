#pragma once
// Marks the declarations that libquiven exports; everything else is hidden.
#define QUIVEN_API __attribute__((visibility("default")))
