// The parts of the C++ runtime that the MinGW build of the exe takes from
// here instead of the static libstdc++. The program throws and catches
// nothing (it is built without exceptions), yet one library object that
// could throw pulls in the whole exception machinery: the unwinder, the
// exception classes with their copy-on-write strings, the demangler of the
// verbose terminate handler, the thread library behind them. These few
// definitions keep every one of those objects out of the link; without a
// handler anywhere, what the library would throw ends the process here
// just as an uncaught exception would have. A new call can bring such an
// object back without a word from the linker (a function-local static with
// a constructor does, through its guard), and the exe grows by some 150 KiB;
// only an object that defines one of the functions below again stops the
// link. tools/small-exe-check, which the test command runs right after the
// cross build, reads the link map and fails on any of them, naming the file
// and the symbol that brought it: give the call a light equivalent, or its
// hook here.
#include <cstdlib>
#include <new>
#include <string>

// The string members the program uses, compiled here without exceptions
// (the linker keeps only those called), so the library's own instance,
// whose members can throw, is never linked.
template class std::basic_string<char>;

// Out of memory ends the process, as an uncaught std::bad_alloc would.
void* operator new(std::size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (!block) std::abort();
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// What the standard headers call where the library would throw (a string
// or vector past its largest size, a null string, an index out of range).
// These are libstdc++'s own hooks, declared by its headers; defining them
// here is the point of this file, so the analyser's rule against adding to
// namespace std does not apply.
// NOLINTBEGIN(cert-dcl58-cpp)
namespace std {

void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

}  // namespace std
// NOLINTEND(cert-dcl58-cpp)
