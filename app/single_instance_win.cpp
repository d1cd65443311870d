// Placeholder until the single-instance guard is built.
#include "app/single_instance.h"

void EnsureSingleInstance(std::string&, bool, std::string&, int32_t, bool) {}
void EnsureSingleInstance(std::string&, bool) {}
