#include "platform/memory/VariantCells.h"

#include <cstring>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#define KESTRO_CHUNKS_MAPPED 1
#endif

namespace kestro {

namespace {

// A script that runs a query again and again, or one after another, would
// otherwise have the freed chunks handed back to the system and fill fresh
// pages each time; a few tens of megabytes kept are cheaper than that.
constexpr std::size_t kStockChunks = 512;

struct Stock {
    std::mutex mutex;
    std::vector<void*> chunks;
};

Stock& stock()
{
    static Stock* s = new Stock; // never destroyed: stores freed at exit still give back
    return *s;
}

constexpr std::size_t kChunkBytes = 64 * 1024;

// A fresh chunk comes with its pages already there: taken one page fault at a
// time they cost several times more, most of all in a virtual machine, and a
// store fills every page of its chunks anyway. (Under the address sanitizer
// chunks stay ordinary allocations, so it sees their bounds.)
void* newChunk()
{
#ifdef KESTRO_CHUNKS_MAPPED
    void* p = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
#else
    return ::operator new(kChunkBytes);
#endif
}

void deleteChunk(void* chunk)
{
#ifdef KESTRO_CHUNKS_MAPPED
    munmap(chunk, kChunkBytes);
#else
    ::operator delete(chunk);
#endif
}

} // namespace

void* VariantCells::takeChunk()
{
    static_assert(kPieceChars * sizeof(char16_t) == kChunkBytes);
    Stock& s = stock();
    {
        std::lock_guard lock(s.mutex);
        if (!s.chunks.empty()) {
            void* chunk = s.chunks.back();
            s.chunks.pop_back();
            return chunk;
        }
    }
    return newChunk();
}

void VariantCells::GiveBack::operator()(void* chunk) const
{
    Stock& s = stock();
    {
        std::lock_guard lock(s.mutex);
        if (s.chunks.size() < kStockChunks) {
            s.chunks.push_back(chunk);
            return;
        }
    }
    deleteChunk(chunk);
}

char16_t* VariantCells::textRoom(std::size_t n)
{
    if (n > kPieceChars / 4) {
        // a long text has a piece of its own; the open piece stays open
        longTexts_.emplace_back(new char16_t[n]);
        return longTexts_.back().get();
    }
    if (n > room_) {
        if (piecesUsed_ == pieces_.size())
            pieces_.emplace_back(static_cast<char16_t*>(takeChunk()));
        free_ = pieces_[piecesUsed_++].get();
        room_ = kPieceChars;
    }
    char16_t* at = free_;
    free_ += n;
    room_ -= n;
    return at;
}

const char16_t* VariantCells::keepText(const QString& s)
{
    const std::size_t n = std::size_t(s.size());
    char16_t* at = textRoom(n);
    std::memcpy(at, s.utf16(), n * sizeof(char16_t));
    return at;
}

void VariantCells::addBlock() { blocks_.emplace_back(static_cast<Cell*>(takeChunk())); }

namespace {

// Whether every byte is below 0x80, a word at a time.
bool isAscii(const char* s, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// Bytes below 0x100 widened to UTF-16: a database's texts come by the ten
// thousand, so sixteen at a time where the processor can.
void widen(const char* s, qsizetype n, char16_t* out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(b, zero));
    }
    if (i + 8 <= n) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
        i += 8;
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<unsigned char>(s[i]);
}

} // namespace

void VariantCells::appendUtf8(const char* text, qsizetype bytes)
{
    // Nearly every text is ASCII: widened in place. An empty one and any
    // other go the long way, which keeps an empty text apart from a null.
    if (bytes == 0 || std::uint64_t(bytes) > UINT32_MAX || !isAscii(text, bytes)) {
        append(Variant(QString::fromUtf8(text, bytes)));
        return;
    }
    Cell& c = nextCell();
    c.type = Variant::Type::String;
    c.size = std::uint32_t(bytes);
    char16_t* out = textRoom(std::size_t(bytes));
    widen(text, bytes, out);
    c.text = out;
    ++count_;
}

void VariantCells::append(const Variant& v)
{
    using T = Variant::Type;
    Cell& c = nextCell();
    c.type = v.type();
    c.size = 0;
    switch (v.type()) {
    case T::Empty:
    case T::Null:
        c.i = 0;
        break;
    case T::Int32:
    case T::Int64:
    case T::Bool:
    case T::Currency:
    case T::Object:
        c.i = v.rawInt();
        break;
    case T::Double:
    case T::DateTime:
        c.d = v.rawDouble();
        break;
    case T::String:
        if (v.rawString().size() <= qsizetype(UINT32_MAX)) {
            c.size = std::uint32_t(v.rawString().size());
            // an empty text stays apart from a null one
            c.text = c.size ? keepText(v.rawString()) : v.rawString().isNull() ? nullptr : u"";
            break;
        }
        [[fallthrough]];
    default:
        c.type = T::Array; // marks a kept Variant
        c.index = others_.size();
        others_.push_back(v);
        break;
    }
    ++count_;
}

Variant VariantCells::at(qsizetype i) const
{
    using T = Variant::Type;
    const Cell& c = blocks_[std::size_t(i) / kBlockCells][std::size_t(i) % kBlockCells];
    switch (c.type) {
    case T::Empty: return Variant();
    case T::Null: return Variant::null();
    case T::Int32: return Variant(int(c.i));
    case T::Int64: return Variant(c.i);
    case T::Bool: return Variant(c.i != 0);
    case T::Currency: return Variant::currencyFromScaled(c.i);
    case T::Object: return Variant::object(std::uint32_t(c.i));
    case T::Double: return Variant(c.d);
    case T::DateTime: return Variant::dateTime(c.d);
    case T::String: return Variant(QString(reinterpret_cast<const QChar*>(c.text), qsizetype(c.size)));
    default: return others_[std::size_t(c.index)];
    }
}

void VariantCells::clear()
{
    count_ = 0;
    piecesUsed_ = 0;
    free_ = nullptr;
    room_ = 0;
    longTexts_.clear();
    others_.clear();
}

} // namespace kestro
