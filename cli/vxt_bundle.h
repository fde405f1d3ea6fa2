// vxt --bundle: many files, named one by one or found in folders, in one source with a table of
// their paths relative to a root, their data and sizes (c, cpp, rust, gas, nasm, ca65, z80), in
// one of the forms that carry bytes fastest (the assembler's include of each file, or string
// literals).
#pragma once

#include <string>
#include <vector>

#include "cli/vxt_arguments.h"
#include "cli/vxt_convert.h"
#include "core/result.h"
#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// A file of a bundle.
struct BundledFile {
  Text path;             // as the file system opens it
  std::string relative;  // UTF-8, relative to the root, "/" between folders: the table's key
  Text name;             // the declaration's name
};

// What a bundle holds.
struct BundleContent {
  std::vector<BundledFile> files;  // sorted by relative path, byte by byte
  std::vector<Text> folders;       // the folders walked, whose listings the bundle depends on
};

// True when relative (a path with "/" between folders) matches pattern: "*" stands for any
// characters but "/", "**" for any characters, "?" for one character but "/"; the rest stands
// for itself.
bool MatchesPathPattern(TextView pattern, TextView relative);

// The files of a bundle: each input that is a file, and the files in each input that is a folder
// and in its folders (not those behind a link to a folder) that are kept: their path relative
// to the root matches one of the includes (any, when there are none) and none of the excludes. A
// file found twice is bundled once. Each is named prefix + "_" + its relative path with every
// character but an ASCII letter, digit or "_" turned into "_"; a name taken already (by
// another file, or one of reserved) gets "_2", "_3"... in the order of the paths. A Failure
// (one line) for an input that does not exist or cannot be listed, a file outside the root,
// or no file at all.
Result<BundleContent> CollectBundle(FileSystem& files, std::span<const Text> inputs,
                                    const BundleArguments& arguments, const Text& prefix,
                                    std::span<const Text> reserved);

// Runs --bundle: the files collected, the source written to the output as every output is
// (complete or not at all; --if-changed, --fsync), and the dependency file naming every file
// and every folder walked, so that a file added, removed or changed makes it again. The exit
// code.
int RunBundle(VxtSystem& system, const VxtArguments& arguments);

}  // namespace vx
