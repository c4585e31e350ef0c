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
    // A text given as UTF-8, kept as QString::fromUtf8 would read it; an
    // ASCII text goes straight into the store without a QString between.
    void appendUtf8(const char* utf8, qsizetype bytes);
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
    char16_t* textRoom(std::size_t n); // room for n characters, taken
    Cell& nextCell(); // where the next cell goes; counted by the caller once filled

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
