// Names that the targets' own tools take, found by running them (scripts/reserved-names.sh):
// a declaration of one of these would clash with the tool or with what a program's other files
// declare. The tables are sorted.
#pragma once

#include <span>
#include <string_view>

namespace vx {

// The C library's functions, objects, types, enumeration constants and macros (glibc's headers
// under clang -std=c17), the macros that GCC and Clang predefine without a leading "_" ("unix",
// "linux", "i386", ...) and "main".
std::span<const std::u16string_view> CLibraryNames();

// The words that Free Pascal refuses as a constant's name in one of its modes (lower case).
std::span<const std::u16string_view> FreePascalWords();

// The words that ca65 refuses as a label under one of its --cpu choices: the mnemonics and
// registers of every CPU it assembles for (lower case).
std::span<const std::u16string_view> Ca65CpuWords();

// The words that pasmo or z80asm refuse as a label: mnemonics, registers, directives and the
// operator words of expressions (lower case).
std::span<const std::u16string_view> Z80AssemblerWords();

}  // namespace vx
