// Identifiers of the exe's resources, shared by the .rc file and the code.
#pragma once

#define IDI_QUILLFINCH 1
