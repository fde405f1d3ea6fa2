// The words that each target of the built-in styles reserves, so that a declaration's name is
// never one of them: one table per target, all in this file (a new target's words go here too).
// Each is sorted as it was gathered, or alphabetically where noted; none is empty.
#pragma once

#include <span>
#include <string_view>

namespace vx {

// Keywords of C89 to C23.
std::span<const std::u16string_view> CReservedWords();

// Keywords and alternative tokens of C++20, and what the C++ style's own #include <cstddef>
// declares.
std::span<const std::u16string_view> CppReservedWords();

// Strict and reserved keywords of Rust 2021, "gen" (reserved from the 2024 edition) and "_".
std::span<const std::u16string_view> RustReservedWords();

// Reserved words of Free Pascal's and Delphi's modes, and the type the declaration names.
std::span<const std::u16string_view> PascalReservedWords();

// Every x86 mnemonic, register and operator word of NASM and YASM, and the data, symbol and
// operator words of MASM-like assemblers, which none of them takes as a label (lower case; they
// read them in any case). Sorted alphabetically, each once.
std::span<const std::u16string_view> X86ReservedWords();

// 6502 registers, mnemonics and ca65's words that stand where a label may.
std::span<const std::u16string_view> Ca65ReservedWords();

// Z80 registers, conditions, mnemonics and the directives of z80asm and pasmo.
std::span<const std::u16string_view> Z80ReservedWords();

// The names the targets' own tools take, found by running them (scripts/reserved-names.sh
// makes the tables again). Sorted; the last three in lower case.
//
// The C library's functions, objects, types, enumeration constants and macros (glibc's headers
// under clang -std=c17), the macros that GCC and Clang predefine without a leading "_" for the
// targets they build for ("unix", "linux", "i386", ...), and "main".
std::span<const std::u16string_view> CLibraryNames();
// The words that Free Pascal refuses as a constant's name in one of its modes.
std::span<const std::u16string_view> FreePascalModeWords();
// The words that ca65 refuses as a label under one of its --cpu choices: the mnemonics and
// registers of every CPU it assembles for.
std::span<const std::u16string_view> Ca65CpuWords();
// The words that pasmo or z80asm refuse as a label: mnemonics, registers, directives and the
// operator words of expressions.
std::span<const std::u16string_view> Z80AssemblerWords();

}  // namespace vx
