// The words that x86 assemblers reserve: mnemonics, registers and their prefixes and operators.
#pragma once

#include <span>
#include <string_view>

namespace vx {

// Every x86 mnemonic, register and operator word of NASM and YASM (lower case; both read them
// in any case), which neither they nor MASM-like assemblers take as a label. Never fails.
std::span<const std::u16string_view> X86ReservedWords();

}  // namespace vx
