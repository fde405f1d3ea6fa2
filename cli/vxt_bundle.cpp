/*
 * Writes many files into one source text of a chosen language, with a table that maps each file's
 * relative path to its data and size. RunBundle checks the arguments, lets CollectBundle gather,
 * sort and name the files, and then streams each file's text between the opening and closing parts
 * made by BundleText. The files are sorted by the UTF-8 bytes of their paths, and the lookup
 * functions generated for C, C++ and Rust depend on that order. The dependency file is prepared
 * before the output is touched but written only after the output has succeeded.
 */
#include "cli/vxt_bundle.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "cli/depfile.h"
#include "cli/vxt_messages.h"
#include "cli/vxt_plan.h"
#include "cli/vxt_program.h"
#include "core/byte_form.h"
#include "core/byte_string.h"
#include "core/style.h"
#include "core/utf8.h"

namespace vx {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The path with "/" between its parts, no "./" before them, no separator at its end.
Text Normalized(TextView path) {
  Text out;
  // Backslashes become "/" first, so that the trimming below has one separator to look for:
  // ".\src\" turns into "./src/" and then into "src".
  for (char16_t c : path) out.push_back(c == u'\\' ? u'/' : c);
  while (out.starts_with(u"./")) out.erase(0, 2);
  while (out.size() > 1 && out.back() == u'/') out.pop_back();
  // "." and the empty text both mean the current folder, and returning the empty text for both
  // spares the callers a second test. A path that is just "/" stays, because the trimming above
  // stops at one character.
  return out == u"." ? Text() : out;
}

// A colon in second place counts as a drive, so "C:x" is treated as absolute as well.
bool IsAbsolute(TextView path) {
  return (!path.empty() && IsSeparator(path[0])) || (path.size() > 1 && path[1] == u':');
}

// Adds "/" only where it is needed: a folder given as "data\" keeps its own separator, and an
// empty folder leaves the name as it is.
Text Joined(const Text& folder, const Text& name) {
  if (folder.empty()) return name;
  return IsSeparator(folder.back()) ? folder + name : folder + u"/" + name;
}

// The path relative to the root, or nullopt when it is not inside it.
std::optional<Text> RelativeTo(const Text& root, const Text& path) {
  // Only the path is normalized here; the root must already be, as CollectBundle sees to. The
  // comparison is purely textual and asks nothing of the file system.
  const Text normal = Normalized(path);
  if (root.empty()) {
    // An empty root stands for the current folder, so a path that is absolute or starts by
    // climbing out has no relative form.
    if (IsAbsolute(normal) || normal == u".." || normal.starts_with(u"../")) return std::nullopt;
    return normal;
  }
  // The root itself is inside the root, with an empty relative path; Folder relies on this when it
  // builds the paths below it.
  if (normal == root) return Text();
  // The character after the root must be a separator. With the root "src", "src/a/b" gives "a/b",
  // but "srcs/a" is outside although it begins with the same letters.
  if (normal.size() > root.size() && normal.starts_with(root) && normal[root.size()] == u'/') {
    return normal.substr(root.size() + 1);
  }
  return std::nullopt;
}

// The state of one collection. It refers to the file system and the arguments without owning them,
// so both must outlive it. CollectBundle fills it by position, so the order of the fields matters.
struct Walk {
  FileSystem& files;
  const BundleArguments& arguments;
  const Text root;
  std::vector<std::pair<Text, Text>> found;  // relative path, path as opened
  // Each folder that was entered, listed as a prerequisite in the dependency file next to the
  // files themselves.
  std::vector<Text> folders;

  // An exclude beats an include, and an empty include list lets everything through to the
  // excludes. The patterns see the path relative to the root, not the path as opened.
  bool Kept(const Text& relative) const {
    const auto matches = [&](const Text& pattern) { return MatchesPathPattern(pattern, relative); };
    const auto& in = arguments.includes;
    return (in.empty() || std::any_of(in.begin(), in.end(), matches)) &&
           std::none_of(arguments.excludes.begin(), arguments.excludes.end(), matches);
  }

  void AddFile(const Text& relative, const Text& path) {
    if (Kept(relative)) found.emplace_back(relative, path);
  }

  // Walks depth first and hands the first failure straight up, so one unreadable folder ends the
  // whole collection. path is what gets opened, and relative is the same place seen from the root;
  // the two grow side by side.
  Status Folder(const Text& path, const Text& relative) {
    folders.push_back(path);
    const std::optional<std::vector<FolderEntry>> entries = files.ListFolder(path);
    // LastError is read right after the failed listing, before another file operation could
    // replace it.
    if (!entries) return Failure{FailureLine(u"cannot read", path, files.LastError())};
    for (const FolderEntry& entry : *entries) {
      const Text inner = Joined(path, entry.name);
      // For the root itself relative is empty, and a "/" put in front would give "/a" instead of
      // "a". The relative path uses "/" on every platform, as the patterns and the table expect.
      const Text innerRelative = relative.empty() ? entry.name : relative + u"/" + entry.name;
      // Linked folders are not entered, so a link that points back to a parent cannot make the
      // walk endless. Entries that are neither regular files nor folders are passed over.
      if (entry.kind == PathKind::RegularFile) {
        AddFile(innerRelative, inner);
      } else if (entry.kind == PathKind::Folder && !entry.link) {
        if (Status walked = Folder(inner, innerRelative); !walked) return walked;
      }
    }
    return Ok();
  }
};

// Makes an identifier: "img/a-b.png" with the prefix "bundle" becomes "bundle_img_a_b_png".
// Because the prefix comes first, a path that starts with a digit is no problem. Different paths
// can end in the same name, which CollectBundle sorts out.
Text NameOf(const Text& prefix, const Text& relative) {
  Text name = prefix + u"_";
  for (char16_t c : relative) {
    const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'_';
    name.push_back(word ? c : u'_');
  }
  return name;
}

// Matches pattern[p..] against text[t..].
bool MatchFrom(TextView pattern, TextView text) {
  if (pattern.empty()) return text.empty();
  if (pattern.starts_with(u"**")) {
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (MatchFrom(pattern.substr(2), text.substr(skip))) return true;
    }
    return false;
  }
  if (pattern[0] == u'*') {
    // skip runs up to and including the size, so "*" can match nothing or all that is left.
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (MatchFrom(pattern.substr(1), text.substr(skip))) return true;
      if (skip < text.size() && text[skip] == u'/') break;
    }
    return false;
  }
  if (text.empty()) return false;
  // "?" takes any one character except "/"; everything else must be equal, including upper and
  // lower case.
  if (pattern[0] == u'?' ? text[0] == u'/' : pattern[0] != text[0]) return false;
  return MatchFrom(pattern.substr(1), text.substr(1));
}

}  // namespace

// The whole path has to match, not just its last part: "*.png" does not match "img/a.png", but
// "**.png" does.
bool MatchesPathPattern(TextView pattern, TextView relative) {
  return MatchFrom(pattern, relative);
}

// Gives the files sorted by path, each once, with unique identifiers. It fails if an input lies
// outside the root, cannot be read, or if nothing is left after the patterns. The reserved names
// are those the table itself uses, so no file gets one of them.
Result<BundleContent> CollectBundle(FileSystem& files, std::span<const Text> inputs,
                                    const BundleArguments& arguments, const Text& prefix,
                                    std::span<const Text> reserved) {
  Walk walk{files, arguments, Normalized(arguments.root), {}, {}};
  for (const Text& input : inputs) {
    const std::optional<Text> relative = RelativeTo(walk.root, input);
    if (!relative) {
      return Failure{ShownName(input) + u" is not inside the root " +
                     ShownName(walk.root.empty() ? Text(u".") : walk.root) +
                     u" (give it with --root)"};
    }
    switch (files.KindOf(input)) {
      case PathKind::RegularFile:
        walk.found.emplace_back(*relative, input);  // named on purpose: no pattern applies
        break;
      case PathKind::Folder:
        if (Status walked = walk.Folder(input, *relative); !walked) return Failure{walked.error()};
        break;
      default:
        return Failure{FailureLine(u"cannot read", input, FileErrorOf(FileErrorKind::NotFound))};
    }
  }
  // Sorted by UTF-8 bytes because the generated searches compare bytes. The order of UTF-16 units
  // differs beyond the basic plane: U+FF5E sorts after the surrogate 0xD83D of U+1F600, yet its
  // first UTF-8 byte 0xEF comes before 0xF0. A search over a table in the other order would miss
  // entries.
  std::sort(walk.found.begin(), walk.found.end(), [](const auto& a, const auto& b) {
    return Utf8Of(a.first, CarriedBytes::Restored) < Utf8Of(b.first, CarriedBytes::Restored);
  });
  // unique removes only neighbours, so it needs the sort before it. A file that is named and also
  // found through its folder is kept once.
  walk.found.erase(std::unique(walk.found.begin(), walk.found.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   walk.found.end());
  if (walk.found.empty()) return Failure{u"no files to bundle"};
  BundleContent content;
  std::set<Text> taken(reserved.begin(), reserved.end());
  for (const auto& [relative, path] : walk.found) {
    const Text base = NameOf(prefix, relative);
    Text name = base;
    // "a-b" and "a_b" both become "bundle_a_b". The paths are already sorted and "-" comes before
    // "_", so "a-b" keeps the plain name and "a_b" gets "bundle_a_b_2". Naming in sorted order
    // keeps the result independent of the order of the inputs.
    for (int64_t suffix = 2; taken.contains(name); ++suffix)
      name = base + u"_" + DecimalText(suffix);
    taken.insert(name);
    content.files.push_back({path, Utf8Of(relative, CarriedBytes::Restored), name});
  }
  content.folders = std::move(walk.folders);
  return content;
}

namespace {

// The texts of the table's paths in each target's string syntax, quotes included.
std::string CPathLiteral(const std::string& path) {
  std::string out;
  // The blank stands where a line end would go, so a path that the writer splits into several
  // literals still stays on one line of the table, and C joins neighbouring literals.
  CStringWriter writer(out, "", " ");
  writer.Write({reinterpret_cast<const uint8_t*>(path.data()), path.size()});
  writer.Finish();
  return out;
}

// Puts a backslash before each character listed in escaped and leaves the others alone, so the
// caller decides what its target needs. With a quote and a backslash listed, a"b becomes "a\"b".
std::string QuotedWith(const std::string& path, std::string_view escaped) {
  std::string out = "\"";
  for (char c : path) {
    if (escaped.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out + '"';
}

std::string NasmPathLiteral(const std::string& path) {
  // NASM knows escapes only inside backquotes. A path without a double quote goes into double
  // quotes, one without a single quote into single quotes, and only a path with both needs
  // backquotes, where the backquote and the backslash are escaped.
  if (path.find('"') == std::string::npos) return '"' + path + '"';
  if (path.find('\'') == std::string::npos) return '\'' + path + '\'';
  std::string out = "`";
  for (char c : path) {
    if (c == '`' || c == '\\') out += '\\';
    out += c;
  }
  return out + '`';
}

// One file of the bundle as the table sees it.
struct TableEntry {
  std::string relative;
  // The identifier that the file's own text defines; the table row refers to the data by it, so
  // the two must be spelled alike.
  std::string name;
  uint64_t size = 0;
};

// Makes the text around the files for one style. Opening and Closing belong together: for C++ and
// Rust the first leaves a guard or a module open that the second closes, so both must be written,
// with the files' texts between them. Every generated name starts with ns_.
class BundleText {
 public:
  BundleText(TextView style, std::string ns, std::string_view lineEnd)
      : style_(style), ns_(std::move(ns)), lineEnd_(lineEnd) {}

  // What comes before the files' own texts.
  std::string Opening(size_t count) const {
    std::string out;
    // The include guard for C covers the declarations only and is closed here. The definitions get
    // a guard of their own in Closing.
    if (style_ == u"c") {
      Line(out, "#ifndef VOXTREL_BUNDLE_" + ns_);
      Line(out, "#define VOXTREL_BUNDLE_" + ns_);
      Line(out, "#include <stddef.h>");
      Line(out, "struct " + ns_ + "_entry {");
      Line(out, "  const char *path;");
      Line(out, "  const unsigned char *data;");
      Line(out, "  size_t size;");
      Line(out, "};");
      Line(out, "enum { " + ns_ + "_count = " + std::to_string(count) + " };");
      // A C++ translation unit that includes the C text links with the C definitions.
      for (const char* line : {"#ifdef __cplusplus", "extern \"C\" {", "#endif"}) Line(out, line);
      Line(out, "extern const struct " + ns_ + "_entry " + ns_ + "_entries[" +
                    std::to_string(count) + "];");
      Line(out, "const struct " + ns_ + "_entry *" + ns_ + "_find(const char *path);");
      for (const char* line : {"#ifdef __cplusplus", "}", "#endif"}) Line(out, line);
      Line(out, "#endif");
    } else if (style_ == u"cpp") {
      // Unlike in C, this guard stays open around the files' texts and the table until the last
      // line of Closing.
      Line(out, "#ifndef VOXTREL_BUNDLE_" + ns_);
      Line(out, "#define VOXTREL_BUNDLE_" + ns_);
      Line(out, "#include <cstddef>");
      Line(out, "#include <string_view>");
      // std::span exists from C++20 on, so the header and the bytes() member are both left out for
      // earlier standards.
      Line(out, "#if __cplusplus >= 202002L");
      Line(out, "#include <span>");
      Line(out, "#endif");
    } else if (style_ == u"rust") {
      // The names come from file paths and may break Rust's naming conventions, or never be used,
      // which would otherwise bring a warning for each.
      Line(out, "#[allow(non_snake_case, non_upper_case_globals, dead_code)]");
      // The module is opened here, so the files' items and the table share it; Closing writes the
      // brace that ends it.
      Line(out, "pub mod " + ns_ + " {");
    } else if (style_ == u"nasm") {
      Line(out, "  section .rodata");
    } else if (style_ == u"ca65") {
      Line(out, "  .segment \"RODATA\"");
    }
    return out;
  }

  // What comes after them: the table and its lookup.
  std::string Closing(const std::vector<TableEntry>& entries) const {
    std::string out;
    const std::string count = std::to_string(entries.size());
    if (style_ == u"c") {
      // The table and the lookup are defined only where VOXTREL_DEFINE is set, so many sources can
      // include the text while one provides the definitions. The second macro stops a repeated
      // include in that source from defining them twice.
      Line(out, "#if defined(VOXTREL_DEFINE) && !defined(VOXTREL_DEFINED_" + ns_ + ")");
      Line(out, "#define VOXTREL_DEFINED_" + ns_);
      Line(out, "#include <string.h>");
      Line(out, "const struct " + ns_ + "_entry " + ns_ + "_entries[" + count + "] = {");
      for (const TableEntry& e : entries) {
        Line(out, "  {" + CPathLiteral(e.relative) + ", " + e.name + ", " + std::to_string(e.size) +
                      "},");
      }
      Line(out, "};");
      Line(out, "/* A binary search: the paths are sorted as strcmp orders them. */");
      Line(out, "const struct " + ns_ + "_entry *" + ns_ + "_find(const char *path) {");
      // The values follow the order of the fields of Search. C counts with the number itself,
      // whereas C++ below uses its constant count.
      BinarySearch(out, {"size_t", "", count, "strcmp(path, " + ns_ + "_entries[middle].path)",
                         ns_ + "_entries", "NULL"});
      Line(out, "#endif");
    } else if (style_ == u"cpp") {
      Line(out, "namespace " + ns_ + " {");
      Line(out, "struct Entry {");
      Line(out, "  std::string_view path;");
      Line(out, "  const unsigned char* data;");
      Line(out, "  std::size_t size;");
      Line(out, "#if __cplusplus >= 202002L");
      Line(out,
           "  constexpr std::span<const unsigned char> bytes() const { return {data, size}; }");
      Line(out, "#endif");
      Line(out, "};");
      Line(out, "inline constexpr Entry entries[] = {");
      for (const TableEntry& e : entries) {
        // The leading "::" is needed because the table sits in its own namespace, while the files'
        // texts were written before it at global scope.
        Line(out, "    {" + CPathLiteral(e.relative) + ", ::" + e.name + ", " +
                      std::to_string(e.size) + "},");
      }
      Line(out, "};");
      Line(out, "inline constexpr std::size_t count = " + count + ";");
      Line(out, "// A binary search: the paths are sorted as std::string_view orders them.");
      Line(out, "constexpr const Entry* find(std::string_view path) {");
      BinarySearch(out, {"std::size_t", "const ", "count", "path.compare(entries[middle].path)",
                         "entries", "nullptr"});
      Line(out, "}  // namespace " + ns_);
      Line(out, "#endif");
    } else if (style_ == u"rust") {
      Line(out, "/// The bundled files by their paths relative to the root, sorted.");
      Line(out, "pub static ENTRIES: [(&str, &[u8]); " + count + "] = [");
      for (const TableEntry& e : entries) {
        // No size is written: a Rust slice knows its length. Within the module the names need no
        // path in front.
        Line(out, "    (" + QuotedWith(e.relative, "\"\\") + ", " + e.name + "),");
      }
      Line(out, "];");
      Line(out, "/// The bytes of the file at path (relative to the root), by a binary search.");
      Line(out, "pub fn find(path: &str) -> Option<&'static [u8]> {");
      // The closure compares the entry with the path, the order binary_search_by expects, which is
      // the reverse of the C and C++ searches.
      Line(out,
           "    ENTRIES.binary_search_by(|entry| entry.0.cmp(path)).ok().map(|at| ENTRIES[at].1)");
      Line(out, "}");
      Line(out, "}");
    } else if (style_ == u"ca65" || style_ == u"z80") {
      SmallTable(out, entries);
    } else {
      // Takes what the branches above leave, gas and nasm; IsBundleStyle keeps other styles from
      // getting here.
      AssemblerTable(out, entries);
    }
    return out;
  }

 private:
  void Line(std::string& out, const std::string& line) const {
    out += line;
    out += lineEnd_;
  }

  // The body of a lookup function of C or C++ over a sorted table, after its opening line.
  struct Search {
    std::string size;      // the type of a position
    std::string constant;  // "const " where a local may be one
    std::string count;
    std::string compare;  // the order of path against the middle entry's
    std::string table;
    std::string none;  // what no entry is
  };
  // Searches the half-open range from low up to but not including high, so an empty table returns
  // at once. Setting high to middle rather than middle - 1 keeps the unsigned position from
  // wrapping below 0. With 3 entries the first middle is 1, then 0 or 2. The closing brace of the
  // function is written here too.
  void BinarySearch(std::string& out, const Search& search) const {
    Line(out, "  " + search.size + " low = 0;");
    Line(out, "  " + search.size + " high = " + search.count + ";");
    Line(out, "  while (low < high) {");
    Line(out, "    " + search.constant + search.size + " middle = low + (high - low) / 2;");
    Line(out, "    " + search.constant + "int order = " + search.compare + ";");
    Line(out, "    if (order == 0) return &" + search.table + "[middle];");
    Line(out, "    if (order < 0) {");
    Line(out, "      high = middle;");
    Line(out, "    } else {");
    Line(out, "      low = middle + 1;");
    Line(out, "    }");
    Line(out, "  }");
    Line(out, "  return " + search.none + ";");
    Line(out, "}");
  }

  // The paths, then a table of (path, data, size) in 64-bit words ended by a row of zeros, in a
  // section that the dynamic linker may relocate before it is made read-only.
  void AssemblerTable(std::string& out, const std::vector<TableEntry>& entries) const {
    const bool gas = style_ == u"gas";
    const std::string table = ns_ + "_entries";
    // The path strings hold no addresses and can stay in plain read-only data. The rows that point
    // to them need relocation and go into the section below.
    Line(out, gas ? "  .section .rodata" : "  section .rodata");
    for (size_t i = 0; i < entries.size(); ++i) {
      Line(out, ns_ + "_path_" + std::to_string(i) + ":");
      // .asciz adds the ending zero by itself, while NASM's db needs it spelled out.
      Line(out, gas ? "  .asciz " + QuotedWith(entries[i].relative, "\"\\")
                    : "  db " + NasmPathLiteral(entries[i].relative) + ", 0");
    }
    Line(out, gas ? "  .section .data.rel.ro,\"aw\""
                  : "  section .data.rel.ro progbits alloc noexec write align=8");
    Line(out, gas ? "  .balign 8" : "  align 8");
    Line(out, (gas ? "  .globl " : "  global ") + table);
    if (gas) Line(out, "  .type " + table + ", %object");
    Line(out, table + ":");
    for (size_t i = 0; i < entries.size(); ++i) {
      Line(out, (gas ? "  .quad " : "  dq ") + ns_ + "_path_" + std::to_string(i) + ", " +
                    entries[i].name + ", " + std::to_string(entries[i].size));
    }
    // The row of zeros lets a reader walk the table without knowing its length. It is not part of
    // the _count symbol.
    Line(out, gas ? "  .quad 0, 0, 0" : "  dq 0, 0, 0");
    if (gas) {
      // The size runs from the label to here and includes the row of zeros: with 2 files it is 3
      // rows of 24 bytes, 72 in all.
      Line(out, "  .size " + table + ", .-" + table);
      Line(out, "  .set " + ns_ + "_count, " + std::to_string(entries.size()));
      // Tells the linker that this object needs no executable stack; when the section is absent,
      // some linkers assume that it does.
      Line(out, "  .section .note.GNU-stack,\"\",%progbits");
    } else {
      Line(out, ns_ + "_count equ " + std::to_string(entries.size()));
    }
  }

  // The 8-bit assemblers' table: rows of three 16-bit words (the path's address, a zero-ended
  // string; the data's address; the size) ended by a row of zeros, then the paths.
  void SmallTable(std::string& out, const std::vector<TableEntry>& entries) const {
    const bool ca65 = style_ == u"ca65";
    const std::string words = ca65 ? "  .word " : "  defw ";
    const std::string table = ns_ + "_entries";
    if (ca65) Line(out, "  .export " + table);
    Line(out, table + ":");
    for (size_t i = 0; i < entries.size(); ++i) {
      // Each row takes 6 bytes, and the names used here are defined further on: the paths below
      // the table, the data in the files' texts that follow it.
      Line(out, words + ns_ + "_path_" + std::to_string(i) + ", " + entries[i].name + ", " +
                    std::to_string(entries[i].size));
    }
    Line(out, words + "0, 0, 0");
    for (size_t i = 0; i < entries.size(); ++i) {
      Line(out, ns_ + "_path_" + std::to_string(i) + ":");
      // The path goes between the quotes unchanged, without escapes. RunBundle has put each
      // relative path through CheckFormPath before this point.
      Line(out, (ca65 ? "  .byte \"" : "  defb \"") + entries[i].relative + "\", 0");
    }
    Line(out, ca65 ? ns_ + "_count = " + std::to_string(entries.size())
                   : ns_ + "_count: equ " + std::to_string(entries.size()));
  }

  Text style_;
  std::string ns_;
  std::string lineEnd_;
};

// Must agree with the branches in BundleText: a style added only here would fall through to the
// NASM form of AssemblerTable.
bool IsBundleStyle(TextView style) {
  return style == u"c" || style == u"cpp" || style == u"rust" || style == u"gas" ||
         style == u"nasm" || style == u"ca65" || style == u"z80";
}

int BundleUsageError(VxtSystem& system, const Text& message) {
  system.console.WriteErrorLine(ConsoleMessage(message));
  system.console.WriteErrorLine(u"Try 'vxt --help' for more information.");
  return kExitUsage;
}

// Why the style and form cannot make a bundle, or the empty text.
Text CheckBundlePlan(const VxtArguments& arguments, ByteForm form) {
  // The style is dereferenced without a test, so the caller has to make sure one was given, as
  // RunBundle does just before.
  const Text& style = *arguments.around.style;
  if (!IsBundleStyle(style)) {
    return u"--bundle writes the styles c, cpp, rust, gas, nasm, ca65 and z80, not " +
           QuotedText(style);
  }
  if (form != ByteForm::Incbin && form != ByteForm::String) {
    return u"--bundle carries the bytes as --form incbin or string, not " +
           QuotedText(ByteFormWord(form));
  }
  if (Text problem = CheckStyleForm(style, form); !problem.empty()) return problem;
  if (const char16_t* flag = ArrayFlagGiven(arguments)) {
    return Text(flag) + u" shapes the array form only, not a bundle";
  }
  if (arguments.around.objectFormat) {
    return u"--bundle's gas and nasm tables are for ELF: --object-format does not apply";
  }
  return {};
}

}  // namespace

// Runs --bundle from the checks to the exit code. Everything that can be refused in advance is
// refused before the output is opened, with a usage error; reading or writing that fails later
// ends with kExitFileFailed.
int RunBundle(VxtSystem& system, const VxtArguments& arguments) {
  if (!arguments.outputPath) {
    return BundleUsageError(system, u"--bundle writes one source: name it with -o");
  }
  if (!arguments.around.style) {
    return BundleUsageError(system,
                            u"--bundle needs a --style (c, cpp, rust, gas, nasm, ca65, z80)");
  }
  const ByteForm form = arguments.around.form.value_or(ByteForm::Incbin);
  if (Text problem = CheckBundlePlan(arguments, form); !problem.empty()) {
    return BundleUsageError(system, problem);
  }
  const Text& style = *arguments.around.style;
  const Style* rules = FindBuiltInStyle(style);
  const Text ns = arguments.around.name.value_or(u"bundle");
  if (Status named = CheckName(*rules, ns); !named) return BundleUsageError(system, named.error());
  // A file named "entries" at the root would otherwise become "bundle_entries" and clash with the
  // table; with these names reserved it is called "bundle_entries_2".
  const Text reserved[] = {ns + u"_entry", ns + u"_entries", ns + u"_count", ns + u"_find"};
  Result<BundleContent> collected =
      CollectBundle(system.files, arguments.inputs, arguments.bundle, ns, reserved);
  if (!collected) return BundleUsageError(system, collected.error());
  // The bundle and its dependency file are never bundled, should they lie among the inputs.
  const Text& output = *arguments.outputPath;
  // Compares identities rather than paths, so the output is recognized even when the walk reached
  // it under another spelling.
  std::vector<std::optional<FileIdentity>> own{system.files.IdentityOf(output)};
  if (arguments.depfilePath) own.push_back(system.files.IdentityOf(*arguments.depfilePath));
  std::erase_if(collected->files, [&](const BundledFile& file) {
    const std::optional<FileIdentity> identity = system.files.IdentityOf(file.path);
    // The test of identity comes first for a reason: an output that does not exist yet may leave
    // an empty entry in own, and an input without an identity would compare equal to it and be
    // dropped.
    return identity && std::find(own.begin(), own.end(), identity) != own.end();
  });
  // Checked a second time, because the removal above may have taken the only file.
  if (collected->files.empty()) return BundleUsageError(system, u"no files to bundle");
  const CarriedBytes carried =
      system.console.ArgumentsCarryBytes() ? CarriedBytes::Restored : CarriedBytes::Replaced;
  const Text currentFolder = system.environment.CurrentFolder();
  for (const BundledFile& file : collected->files) {
    // Both spellings end up in the text: the relative path in the table, the absolute one in the
    // include directives. The relative path is held as UTF-8, so each of its bytes becomes one
    // unit of the checked text.
    for (const Text& path : {Text(file.relative.begin(), file.relative.end()),
                             AbsolutePath(currentFolder, file.path)}) {
      if (Text problem = CheckFormPath(style, ByteForm::Incbin, path); !problem.empty()) {
        return BundleUsageError(system, ShownName(file.path) + u": " + problem);
      }
    }
  }
  // Built before the output is written, so a path that cannot be expressed in a dependency file is
  // reported while the old output is still untouched.
  std::optional<std::string> depfileText;
  if (arguments.depfilePath) {
    DependencyRule rule{output, {}};
    for (const BundledFile& file : collected->files) rule.prerequisites.push_back(file.path);
    for (const Text& folder : collected->folders) rule.prerequisites.push_back(folder);
    const DependencyRule rules[] = {rule};
    Result<std::string> named = DepfileText(rules, {}, carried);
    if (!named) return BundleUsageError(system, named.error());
    depfileText = std::move(*named);
  }

  const LineEnd lineEnd = arguments.overrides.lineEnd.value_or(rules->options.lineEnd);
  const std::string eol = lineEnd == LineEnd::Lf ? "\n" : "\r\n";
  const BundleText text(style, Utf8Of(ns, carried), eol);
  // The writer below can only return false, for a bad input as much as for a failed write. These
  // two variables carry out which input failed and why.
  Text failedInput;
  FileError readError;
  const ContentWriter write = [&](File& out) {
    auto put = [&out](const std::string& piece) {
      return out.Write({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
    };
    // The 8-bit assemblers' table comes first, at the start of the bytes of an image made from
    // the text alone; their texts wait for it.
    const bool tableFirst = style == u"ca65" || style == u"z80";
    // Holds the texts of all files in memory for the styles whose table comes first, since the
    // table needs sizes that are known only after each file has been opened or read.
    std::string waiting;
    if (!tableFirst && !put(text.Opening(collected->files.size()))) return false;
    std::vector<TableEntry> entries;
    for (const BundledFile& file : collected->files) {
      const FileHandle input = system.files.Open(file.path, kReadShared);
      // Taken right after Open, before another call can change it; a failing read then replaces it
      // with its own reason.
      FileError error = system.files.LastError();
      const std::optional<uint64_t> reported = input ? input->Size() : std::nullopt;
      // The string form needs the bytes; a file whose size says nothing is read to learn it.
      const std::optional<std::string> bytes = input && (form == ByteForm::String || !reported)
                                                   ? ReadFileContent(*input, UINT64_MAX, &error)
                                                   : std::nullopt;
      // Three cases end the run: the file does not open, neither its size nor its content can be
      // had, or the string form lacks the bytes it must write.
      if (!input || (!reported && !bytes) || (form == ByteForm::String && !bytes)) {
        failedInput = file.path;
        readError = error;
        return false;
      }
      // The count of bytes actually read wins over the reported size, so the table agrees with the
      // data written even if the file changed in between.
      const uint64_t size = bytes ? bytes->size() : reported.value_or(0);
      FormedBytes formed;
      formed.name = Utf8Of(file.name, carried);
      formed.size = size;
      formed.fileSize = size;
      formed.path = Utf8Of(AbsolutePath(currentFolder, file.path), carried);
      formed.lineEnd = eol;
      std::string piece;
      if (form == ByteForm::Incbin) {
        piece = IncludingText(style, form, formed);
      } else {
        const StringFrame frame = StringFrameOf(style, formed);
        piece = frame.before;
        const std::span<const uint8_t> data{reinterpret_cast<const uint8_t*>(bytes->data()),
                                            bytes->size()};
        if (frame.rust) {
          RustByteStringWriter(piece, frame.indent, eol).Write(data);
        } else {
          CStringWriter writer(piece, frame.indent, eol, frame.rowBytes);
          writer.Write(data);
          // Finish has to come before frame.after is added, so that the text which closes the
          // frame lands behind the completed literal.
          writer.Finish();
        }
        piece += frame.after;
      }
      if (tableFirst) {
        waiting += piece;
      } else if (!put(piece)) {
        return false;
      }
      // The row is added once the file's text is done, so its order follows collected->files and
      // stays sorted, and its name is the same converted one used in that text.
      entries.push_back({file.relative, formed.name, size});
    }
    if (tableFirst) {
      // The chain stops at the first write that fails, and its order is the order in the output:
      // opening, table, data.
      return put(text.Opening(entries.size())) && put(text.Closing(entries)) && put(waiting);
    }
    return put(text.Closing(entries));
  };
  ReplaceOptions how;
  how.flush = arguments.flushOutputs;
  how.keepIdentical = arguments.ifChanged;
  how.inPlaceWithoutTemporary = true;
  const ReplaceResult result = WriteOutputContent(system.files, output, write, how);
  // Tested before result.ok, because an unreadable input also makes the writing fail, and the
  // message should name that input and not the output.
  if (!failedInput.empty()) {
    system.console.WriteErrorLine(FailureLine(u"cannot read", failedInput, readError));
    return kExitFileFailed;
  }
  if (!result.ok) {
    system.console.WriteErrorLine(FailureLine(u"cannot write", output, result.error));
    return kExitFileFailed;
  }
  // Reached only when the output is complete, so a failed run does not leave a new dependency file
  // that describes an output it never wrote.
  if (depfileText) {
    const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(depfileText->data()),
                                         depfileText->size()};
    // keepIdentical is left at its default here: --if-changed is passed on for the bundle alone.
    ReplaceOptions depfileHow;
    depfileHow.flush = arguments.flushOutputs;
    depfileHow.inPlaceWithoutTemporary = true;
    const ReplaceResult written = WriteOutputContent(
        system.files, *arguments.depfilePath, [bytes](File& file) { return file.Write(bytes); },
        depfileHow);
    if (!written.ok) {
      system.console.WriteErrorLine(
          FailureLine(u"cannot write", *arguments.depfilePath, written.error));
      return kExitFileFailed;
    }
  }
  return kExitSuccess;
}

}  // namespace vx
