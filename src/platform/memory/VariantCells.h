#pragma once
// Values kept compactly, for stores that hold them by the ten thousand (a
// script's query, a map's markers): 16 bytes a value (its kind and a number,
// or where its text is), in blocks, and the texts side by side in large
// pieces; nothing moves once added. A value becomes a Variant again when it
// is read. A Variant a value, each text in its own block, took several times
// the room and as many fresh pages to fill.

#include "platform/core/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestro {

class VariantCells {
public:
    qsizetype size() const { return qsizetype(count_); }
    void append(const Variant& v);
    // A text as the databases hand it over, in UTF-8: the same value as
    // append(Variant(QString::fromUtf8(...))), without the QString between.
    void appendUtf8(const char* text, qsizetype bytes);
    // The same as append(Variant(v)), without the Variant.
    void appendDouble(double v)
    {
        Cell& c = nextCell();
        c.type = Variant::Type::Double;
        c.size = 0;
        c.d = v;
        ++count_;
    }
    void appendBool(bool v)
    {
        Cell& c = nextCell();
        c.type = Variant::Type::Bool;
        c.size = 0;
        c.i = v ? 1 : 0;
        ++count_;
    }
    Variant at(qsizetype i) const;
    // Empties the store; its blocks and text pieces stay for what comes next.
    void clear();

private:
    struct Cell {
        Variant::Type type;
        std::uint32_t size; // of a text
        union {
            std::int64_t i;
            double d;
            const char16_t* text;
            std::uint64_t index; // into others_
        };
    };
    static_assert(sizeof(Cell) == 16);
    const char16_t* keepText(const QString& s);
    char16_t* textRoom(std::size_t n);
    // Inline: every value added goes through it.
    Cell& nextCell()
    {
        if (count_ == blocks_.size() * kBlockCells) addBlock();
        return blocks_[count_ / kBlockCells][count_ % kBlockCells];
    }
    void addBlock();

    static constexpr std::size_t kBlockCells = 4096;
    static constexpr std::size_t kPieceChars = 32 * 1024;
    static_assert(kBlockCells * sizeof(Cell) == kPieceChars * sizeof(char16_t));
    // Blocks and pieces are chunks of one size that go back to a small
    // shared stock when freed (see the .cpp).
    struct GiveBack {
        void operator()(void* chunk) const;
    };
    static void* takeChunk();

    std::vector<std::unique_ptr<Cell[], GiveBack>> blocks_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char16_t[], GiveBack>> pieces_; // of kPieceChars each
    std::size_t piecesUsed_ = 0;
    std::vector<std::unique_ptr<char16_t[]>> longTexts_; // one each
    char16_t* free_ = nullptr;
    std::size_t room_ = 0;        // characters left at free_
    std::vector<Variant> others_; // bytes, arrays: rare, kept whole
};

} // namespace kestro
