/*
 * Passes inputs and outputs to OutputCollision and compares the whole message, which also pins
 * down which collision is reported first. CollisionOf turns success into the empty text, so runs
 * without a collision fit the same tables. In the first two tests colliding names agree once
 * normalized. The last one uses LinkedFileSystem, where different names share an identity and
 * comparing spellings would not be enough.
 */
#include "cli/output_collision.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

// The message of the collision, or the empty text when there is none.
template <typename... Arguments>
Text CollisionOf(Arguments&&... arguments) {
  // Forwards whatever it is given, so a call may leave out the dependency file and the settings
  // file and get the defaults of OutputCollision.
  const Status status = OutputCollision(std::forward<Arguments>(arguments)...);
  return status ? Text() : status.error();
}

// Outputs are compared with each other before they are compared with inputs, and the first clash
// ends the check. So the three font files give "would both write", although d/font.inc is also an
// input, and d/font.png is not mentioned.
TEST(OutputCollisionTest, FindsTwoInputsForOneOutputAndOutputsOverOtherInputs) {
  MemoryFileSystem files;
  files.SetFile(u"d/font.bin", "");
  files.SetFile(u"d/font.inc", "");
  const struct {
    std::vector<Text> inputs;
    std::vector<Text> outputs;
    const char16_t* message;
  } cases[] = {
      {{u"a.bin", u"b.bin"}, {u"a.inc", u"b.inc"}, u""},
      {{u"-", u"a.bin"}, {u"-", u"a.inc"}, u""},
      {{u"x.inc"}, {u"x.inc"}, u""},  // its own output: read whole first
      {{u"x.bin", u"x.dat"}, {u"x.inc", u"x.inc"}, u"x.bin and x.dat would both write x.inc"},
      {{u"a.bin", u"./a.bin"}, {u"a.inc", u"./a.inc"}, u"a.bin and ./a.bin would both write a.inc"},
      {{u"s//a.bin", u"s/./b.bin"},
       {u"s//a.inc", u"s/./a.inc"},
       u"s//a.bin and s/./b.bin would both write s//a.inc"},
      {{u"d/font.bin", u"d/font.inc", u"d/font.png"},
       {u"d/font.inc", u"d/font.inc", u"d/font.inc"},
       u"d/font.bin and d/font.inc would both write d/font.inc"},
      {{u"a\n.bin", u"a\n.dat"},
       {u"a\n.inc", u"a\n.inc"},
       u"a\\n.bin and a\\n.dat would both write a\\n.inc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CollisionOf(files, c.inputs, c.outputs), c.message);
  }
}

TEST(OutputCollisionTest, TheDepfileAndTheSettingsFileAreNeverWritten) {
  // No file is set here, so "./a.bin" has to match "a.bin" by its normalized name. Where an output
  // collides, the message shows it as the output list spells it: "a.inc" for the settings file
  // "./a.inc".
  MemoryFileSystem files;
  const std::vector<Text> inputs{u"a.bin", u"-"};
  const std::vector<Text> outputs{u"a.inc", u"-"};
  const struct {
    std::optional<Text> depfile;
    std::optional<Text> settings;
    const char16_t* message;
  } cases[] = {
      {u"a.d", u"vxt.ini", u""},
      {std::nullopt, std::nullopt, u""},
      {u"-", std::nullopt, u""},  // standard input is no file a depfile could replace
      {u"./a.bin", std::nullopt, u"the dependency file ./a.bin is also an input"},
      {u"a.inc", std::nullopt, u"the dependency file a.inc is also the output of a.bin"},
      {u"./vxt.ini", u"vxt.ini", u"the dependency file ./vxt.ini is the settings file"},
      {std::nullopt, u"./a.inc", u"a.bin would write a.inc, which is the settings file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CollisionOf(files, inputs, outputs, c.depfile, c.settings), c.message);
  }
}

// Names that differ but stand for one file: a file system whose paths "alias" and "d/font.inc"
// are one file, as a link would make them.
class LinkedFileSystem final : public FileSystem {
 public:
  // The collision check only asks where names lead and which file they identify, so the operations
  // that open or change files can simply fail.
  FileHandle Open(const Text&, const FileOpenMode&) override { return nullptr; }
  FileHandle CreateTemporaryBeside(const Text&, Text*) override { return nullptr; }
  bool ReplaceWith(const Text&, const Text&) override { return false; }
  bool Remove(const Text&) override { return false; }
  bool FlushFolderOf(const Text&) override { return false; }
  PathKind KindOf(const Text&) override { return PathKind::RegularFile; }
  std::optional<FileIdentity> IdentityOf(const Text& path) override {
    // Equal identities make these two names one file; the different second number keeps d/font.bin
    // apart from it.
    if (path == u"alias" || path == u"d/font.inc") return FileIdentity{1, 7};
    if (path == u"d/font.bin") return FileIdentity{1, 8};
    return std::nullopt;
  }
  FileError LastError() const override { return {}; }
};

TEST(OutputCollisionTest, NamesOfOneExistingFileCollide) {
  LinkedFileSystem files;
  const std::vector<Text> inputs{u"d/font.bin", u"alias"};
  // The output d/font.inc is indexed under its identity, and looking up the input alias finds that
  // entry. It belongs to input 0, not to alias itself, so it is a collision.
  EXPECT_EQ(CollisionOf(files, inputs, std::vector<Text>{u"d/font.inc", u"alias.inc"}),
            u"d/font.bin would write d/font.inc, which is also an input");
  EXPECT_EQ(CollisionOf(files, inputs, std::vector<Text>{u"d/font.inc", u"alias"}),
            u"d/font.bin and alias would both write d/font.inc");
  // With a single input, alias matters only when d/font.inc also takes part in the run: as a
  // dependency file or settings file beside out.inc it collides with nothing.
  const std::vector<Text> one{u"d/font.bin"};
  EXPECT_EQ(CollisionOf(files, one, std::vector<Text>{u"out.inc"}, u"alias"), u"");
  EXPECT_EQ(CollisionOf(files, one, std::vector<Text>{u"d/font.inc"}, u"alias"),
            u"the dependency file alias is also the output of d/font.bin");
  EXPECT_EQ(CollisionOf(files, one, std::vector<Text>{u"out.inc"}, u"x.d", u"alias"), u"");
  // The output alias.inc has no identity and clashes with nothing, so the check gets as far as
  // comparing the dependency file with the settings file.
  EXPECT_EQ(CollisionOf(files, one, std::vector<Text>{u"alias.inc"}, u"alias", u"d/font.inc"),
            u"the dependency file alias is the settings file");
}

}  // namespace
}  // namespace vx
