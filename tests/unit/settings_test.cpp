/*
 * Checks the settings tree: finding nodes by slash-separated path, filling in defaults, and
 * reading and writing the serialised form. Block writes the stored bytes by hand, so the reader is
 * tested against the layout itself and not just against the writer. readInto feeds such bytes to a
 * node and serialise turns a tree back into bytes for comparison. Reading merges into what the
 * node already holds, so most tests start from a fresh root. Truncated or too deeply nested input
 * must end in a PackageError.
 */
#include <gtest/gtest.h>

#include "io/CountingInputStream.h"
#include "io/MemoryInputStream.h"
#include "io/OutputStream.h"
#include "base/PackageError.h"
#include "io/StreamFields.h"
#include "settings/SettingsNode.h"

using namespace vantolux;

namespace {

// Serialised-block builder: kind/value/name pieces in the stored layout.
struct Block {
    VectorOutputStream out;
    // Kind 1 is followed by a four-byte value, where the other kinds used here are followed by a
    // string.
    Block& integer(int32_t value) {
        writeI32(out, 1);
        writeI32(out, value);
        return *this;
    }
    // The kind is left to the caller, so that a block can hold one the reader has no meaning for.
    Block& text(int32_t kind, const std::string& value) {
        writeI32(out, kind);
        writeString(out, value);
        return *this;
    }
    // Starts a child and writes just its name; integer() or text() must follow, then the child's
    // own children, then end().
    Block& name(const std::string& n) {
        writeString(out, n);
        return *this;
    }
    // Closes the innermost open node. The root needs one too.
    Block& end() {
        writeU8(out, 0);
        return *this;
    }
    // This refers into the Block, so with a temporary Block it must be used or copied within the
    // same statement.
    const std::vector<uint8_t>& bytes() const { return out.bytes(); }
};

void readInto(SettingsNode& node, const std::vector<uint8_t>& bytes) {
    MemoryInputStream memory(bytes);
    CountingInputStream stream(memory);
    node.read(stream);
    // A reader that stops early or runs on would put whatever follows the block out of step.
    EXPECT_EQ(stream.position(), bytes.size());
}

std::vector<uint8_t> serialise(const SettingsNode& node) {
    VectorOutputStream out;
    node.write(out);
    return out.take();
}

} // namespace

// Looking up a path adds the nodes it lacks, even when just reading. The new nodes have no value,
// which reads as 0 but still counts as kNone.
TEST(SettingsNode, WalkingAMissingPathCreatesItAndReadsZero) {
    SettingsNode root;
    EXPECT_EQ(readSetting(root, "Theme/Dynamics/Speed"), 0);
    const SettingsNode* theme = root.find("Theme");
    ASSERT_NE(theme, nullptr);
    ASSERT_NE(theme->find("Dynamics"), nullptr);
    EXPECT_EQ(root.path("Theme/Dynamics/Speed").kind(), SettingsNode::kNone);
}

TEST(SettingsNode, NamesCompareBytewiseAndCaseSensitively) {
    SettingsNode root;
    root.child("speed").setInteger(1);
    root.child("Speed").setInteger(2);
    root.child("a").setInteger(3);
    root.child("Width").setInteger(4);
    // Compared as signed chars, these bytes would be negative and come first.
    root.child("\xC3\xA9").setInteger(5);  // bytes above 0x7F sort last
    std::vector<std::string> order;
    for (const auto& [name, node] : root.children()) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"Speed", "Width", "a", "speed", "\xC3\xA9"}));
    EXPECT_EQ(readSetting(root, "speed"), 1);
    EXPECT_EQ(readSetting(root, "Speed"), 2);
}

TEST(SettingsNode, DefaultsFillOnlyNodesWithoutAValue) {
    SettingsNode root;
    writeSetting(root, "OpenGL/Extensions/NV_depth_clamp", 0);
    // The stored 0 is a real value and must win over the default of 1, so the test for a missing
    // value has to go by kind and not by zero.
    EXPECT_EQ(defaultSetting(root, "OpenGL/Extensions/NV_depth_clamp", 1), 0);
    EXPECT_EQ(defaultSetting(root, "OpenGL/Extensions/ARB_multitexture", 1), 1);
}

TEST(SettingsNode, SmallestBlocks) {
    {
        SettingsNode node;
        readInto(node, Block().integer(7).end().bytes());
        // Four bytes of kind, four of value and the closing byte.
        EXPECT_EQ(Block().integer(7).end().bytes().size(), 9u);
        EXPECT_EQ(node.kind(), SettingsNode::kInteger);
        EXPECT_EQ(node.integer(), 7);
    }
    {
        SettingsNode node;
        const auto bytes = Block().text(0, "").end().bytes();
        // Four bytes of kind, one for the empty string and the closing byte.
        EXPECT_EQ(bytes.size(), 6u);
        readInto(node, bytes);
        EXPECT_EQ(node.kind(), SettingsNode::kNone);
        EXPECT_TRUE(node.children().empty());
    }
}

TEST(SettingsNode, StringNodesCarryChildrenAndUnknownKindsSurvive) {
    Block block;
    block.integer(0)
        .name("Odd").text(9, "kept").end()
        .name("Title").text(2, "Hello").name("Child").integer(5).end().end()
        .end();
    SettingsNode root;
    readInto(root, block.bytes());
    EXPECT_EQ(root.path("Title").string(), "Hello");
    EXPECT_EQ(root.path("Title/Child").integer(), 5);
    EXPECT_EQ(root.path("Odd").kind(), 9);
    EXPECT_EQ(root.path("Odd").string(), "kept");
    // The bytes can match because the block lists Odd before Title, the order in which the tree
    // keeps its children.
    EXPECT_EQ(serialise(root), block.bytes());
}

TEST(SettingsNode, ReadingMergesIntoExistingValues) {
    SettingsNode root;
    writeSetting(root, "Theme/Dynamics/Objects", 500);
    writeSetting(root, "Theme/Dynamics/Type", 1);
    Block block;
    // Four nodes are opened, counting the root, so four ends follow.
    block.integer(0).name("Theme").integer(0).name("Dynamics").integer(0).name("Objects").integer(900).end().end().end().end();
    readInto(root, block.bytes());
    EXPECT_EQ(readSetting(root, "Theme/Dynamics/Objects"), 900);
    EXPECT_EQ(readSetting(root, "Theme/Dynamics/Type"), 1);  // not in the block: kept
}

// A repeated name leads to the same node. An integer overwrites the earlier one, while string data
// is added to what is there: "ab" and "cd" become "abcd".
TEST(SettingsNode, RepeatedNameReplacesIntegerAndAppendsString) {
    Block block;
    block.integer(0).name("A").text(2, "ab").end().name("A").text(2, "cd").end().name("B").integer(1).end().name("B").integer(2).end().end();
    SettingsNode root;
    readInto(root, block.bytes());
    EXPECT_EQ(root.path("A").string(), "abcd");
    EXPECT_EQ(readSetting(root, "B"), 2);
}

TEST(SettingsNode, UnreadKeysSurviveARoundTrip) {
    SettingsNode root;
    writeSetting(root, "Debug/Wireframe", 0);
    writeSetting(root, "Debug/Log", 1);
    root.path("Custom/Name").setString("x");
    const auto first = serialise(root);
    SettingsNode copy;
    readInto(copy, first);
    EXPECT_EQ(serialise(copy), first);
}

TEST(SettingsNode, TruncatedBlockStopsWithAnError) {
    Block block;
    block.integer(0).name("Theme").integer(0).name("Dynamics").integer(3).end().end().end();
    const auto& whole = block.bytes();
    // The cuts run from empty input to a block that lacks just the root's closing byte. The full
    // length is left out because it is valid.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
        MemoryInputStream memory(part);
        CountingInputStream stream(memory);
        SettingsNode root;
        EXPECT_THROW(root.read(stream), PackageError) << "cut at " << cut;
    }
}

TEST(SettingsNode, NestingBeyondTheLimitIsRefused) {
    Block block;
    block.integer(0);
    for (uint32_t i = 0; i <= SettingsNode::kMaxDepth + 1; ++i) block.name("n").integer(0);
    // With the root, kMaxDepth + 3 nodes are opened and as many closed. The block is complete, so
    // the error must come from the depth and not from missing data.
    for (uint32_t i = 0; i <= SettingsNode::kMaxDepth + 2; ++i) block.end();
    MemoryInputStream memory(block.bytes());
    CountingInputStream stream(memory);
    SettingsNode root;
    try {
        root.read(stream);
        FAIL() << "accepted";
    } catch (const PackageError& e) {
        EXPECT_GT(e.offset(), 0u);
    }
}

TEST(SettingsNode, AssignValueCopiesValueButNotChildren) {
    SettingsNode a, b;
    a.setString("text");
    // Setting the integer changes the kind but keeps the string, so the copy has to carry kind,
    // integer and string.
    a.setInteger(4);
    a.child("x");
    b.assignValue(a);
    EXPECT_EQ(b.kind(), SettingsNode::kInteger);
    EXPECT_EQ(b.integer(), 4);
    EXPECT_EQ(b.string(), "text");
    EXPECT_TRUE(b.children().empty());
}
