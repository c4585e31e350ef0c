#include "controls/tree/TreeBuild.h"

#include "controls/grid/SearchStatement.h"
#include "database/Lookup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace kestro {

TreeStatement BuildTreeStatement(const TreeSettings& s)
{
    TreeStatement out;
    if (s.dbForeignKey.isEmpty() || s.dbListFields.isEmpty())
        return out;
    const sql::Dialect& d = *s.dialect;
    auto quote = [&](const QString& n) { return d.quoteIdentifier(n); };
    const QString T = LookupTableName(s.dbForeignKey);
    out.table = T;
    out.items = SplitListItems(s.dbListFields);
    const QString select = SearchSelectList(out.items, d, out.types);
    const SearchJoins joins = BuildSearchJoins(T, s.dbListFields, d);
    QString sql = QStringLiteral("SELECT DISTINCT ") + quote(T) + QStringLiteral(".id,") + quote(T) + u'.' +
                  quote(s.dbFieldParentID) + u',' + select;
    if (!joins.columns.isEmpty())
        sql += u',' + joins.columns.join(u',');
    sql += QStringLiteral(" FROM ") + quote(T) + joins.text;
    if (!s.dbFilter.isEmpty())
        sql += QStringLiteral(" WHERE (") + s.dbFilter + u')';
    if (!s.dbCustomOrderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + s.dbCustomOrderBy;
    sql += d.limitOffset(s.dbLimit);
    out.sql = sql;
    return out;
}

namespace {

// Ids to dense numbers. Ids between lo and hi only: when that range is
// small next to the count, as with numbered records, an id's number is its
// place in the range (no table to fill or look up); else numbers 0, 1, 2,
// ... in the order first met, by open addressing, so that a lookup is a
// multiply and a probe or two.
class DenseIds {
public:
    DenseIds(int expected, qint64 lo, qint64 hi)
    {
        if (hi >= lo && quint64(hi) - quint64(lo) < quint64(expected) * 4
            && quint64(hi) - quint64(lo) < quint64(std::numeric_limits<int>::max())) {
            lo_ = lo;
            direct_ = true;
            count_ = int(quint64(hi) - quint64(lo)) + 1;
            return;
        }
        bits_ = 4;
        while ((std::size_t(1) << bits_) < std::size_t(expected) * 2)
            ++bits_;
        slots_.assign(std::size_t(1) << bits_, Slot{});
    }
    int operator()(qint64 id)
    {
        if (direct_)
            return int(quint64(id) - quint64(lo_));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t h = hash(id);; h = (h + 1) & mask) {
            Slot& s = slots_[h];
            if (s.dense < 0) {
                s = {id, count_++};
                if (std::size_t(count_) * 2 > slots_.size())
                    grow();
                return count_ - 1;
            }
            if (s.id == id)
                return s.dense;
        }
    }
    // The numbers given are below this.
    int size() const { return count_; }
    void prefetch(qint64 id) const
    {
        if (!direct_)
            __builtin_prefetch(slots_.data() + hash(id));
    }

private:
    struct Slot {
        qint64 id = 0;
        int dense = -1;
    };
    std::size_t hash(qint64 id) const { return std::size_t((quint64(id) * 0x9E3779B97F4A7C15ULL) >> (64 - bits_)); }
    void grow()
    {
        std::vector<Slot> old(std::size_t(1) << ++bits_);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.dense >= 0) {
                std::size_t h = hash(s.id);
                while (slots_[h].dense >= 0)
                    h = (h + 1) & mask;
                slots_[h] = s;
            }
    }
    bool direct_ = false;
    qint64 lo_ = 0;
    std::vector<Slot> slots_;
    int bits_ = 0;
    int count_ = 0;
};

// A priority queue for keys that never come below the last one taken (a
// radix heap): a push is one append, a key moves between buckets at most
// 64 times.
class MonotoneQueue {
public:
    bool empty() const { return size_ == 0; }
    void push(quint64 key)
    {
        buckets_[bucketOf(key)].push_back(key);
        ++size_;
    }
    quint64 pop()
    {
        if (buckets_[0].empty()) {
            int b = 1;
            while (buckets_[b].empty())
                ++b;
            std::vector<quint64>& from = buckets_[b];
            last_ = *std::min_element(from.begin(), from.end());
            for (quint64 key : from)
                buckets_[bucketOf(key)].push_back(key);
            from.clear();
        }
        const quint64 key = buckets_[0].back();
        buckets_[0].pop_back();
        --size_;
        return key;
    }

private:
    int bucketOf(quint64 key) const { return key == last_ ? 0 : 64 - std::countl_zero(key ^ last_); }
    std::array<std::vector<quint64>, 65> buckets_;
    quint64 last_ = 0;
    std::size_t size_ = 0;
};

} // namespace

QVector<TreePlacement> NestTreeRecords(const TreeRecord* records, qsizetype count, bool emptyRow)
{
    const int n = int(count);
    // Ids and parent ids as dense numbers, so that everything below is
    // array access.
    qint64 lo = emptyRow ? -1 : std::numeric_limits<qint64>::max();
    qint64 hi = emptyRow ? -1 : std::numeric_limits<qint64>::min();
    for (const TreeRecord& r : std::span(records, std::size_t(n))) {
        lo = std::min(lo, r.id);
        hi = std::max(hi, r.id);
        if (!r.parentNull) {
            lo = std::min(lo, r.parent);
            hi = std::max(hi, r.parent);
        }
    }
    DenseIds dense(n + 1, lo, hi);
    const int emptyId = emptyRow ? dense(-1) : -1;
    std::vector<int> idOf(n), parentOf(n);
    constexpr int Ahead = 8; // the table is read out of order: fetch early
    for (int i = 0; i < n; ++i) {
        if (i + Ahead < n) {
            dense.prefetch(records[i + Ahead].id);
            if (!records[i + Ahead].parentNull)
                dense.prefetch(records[i + Ahead].parent);
        }
        idOf[i] = dense(records[i].id);
        parentOf[i] = records[i].parentNull ? -1 : dense(records[i].parent);
    }
    const int ids = dense.size();
    // Records by parent id, in result order, side by side.
    std::vector<int> kidStart(std::size_t(ids) + 1, 0), kids, kidId;
    for (int i = 0; i < n; ++i)
        if (parentOf[i] >= 0)
            ++kidStart[std::size_t(parentOf[i]) + 1];
    for (int id = 0; id < ids; ++id)
        kidStart[std::size_t(id) + 1] += kidStart[std::size_t(id)];
    kids.resize(std::size_t(kidStart[std::size_t(ids)]));
    kidId.resize(kids.size()); // each child's own id beside it
    {
        std::vector<int> fill(kidStart.begin(), kidStart.end() - 1);
        for (int i = 0; i < n; ++i)
            if (parentOf[i] >= 0) {
                const int k = fill[std::size_t(parentOf[i])]++;
                kids[std::size_t(k)] = i;
                kidId[std::size_t(k)] = idOf[i];
            }
    }

    // When every id is on one record only, a record's place follows from its
    // parent's alone: under a row placed in pass P > 1 at position pos come
    // the children after pos (met in pass P), then those before it (pass
    // P + 1); under a top-level row all come in pass 2, in result order. One
    // walk down from the top rows then gives the display order.
    bool unique = true;
    {
        std::vector<bool> seen(std::size_t(ids), false);
        if (emptyRow)
            seen[std::size_t(emptyId)] = true;
        for (int i = 0; i < n && unique; ++i) {
            unique = !seen[std::size_t(idOf[i])];
            seen[std::size_t(idOf[i])] = true;
        }
    }
    if (unique) {
        QVector<TreePlacement> out(n + (emptyRow ? 1 : 0));
        TreePlacement* at = out.data();
        struct Frame {
            int row;
            int k, end;       // the children now walked
            int later, split; // those before the row, walked next (-1: none)
        };
        std::vector<Frame> stack;
        auto place = [&](int record, int id, int parentRow, bool top, int pos) {
            const int row = int(at - out.data());
            *at++ = {record, parentRow};
            const int b = kidStart[std::size_t(id)], e = kidStart[std::size_t(id) + 1];
            if (b == e)
                return;
            if (top) {
                stack.push_back({row, b, e, -1, -1});
                return;
            }
            const int split = int(std::upper_bound(kids.begin() + b, kids.begin() + e, pos) - kids.begin());
            stack.push_back({row, split, e, b, split});
        };
        auto walk = [&] {
            while (!stack.empty()) {
                Frame& f = stack.back();
                if (f.k < f.end) {
                    const std::size_t k = std::size_t(f.k++);
                    if (k + 1 < kids.size())
                        __builtin_prefetch(kidStart.data() + kidId[k + 1]);
                    place(kids[k], kidId[k], f.row, false, kids[k]); // may move the stack: f is not used after
                } else if (f.later >= 0) {
                    f.k = std::exchange(f.later, -1);
                    f.end = f.split;
                } else {
                    stack.pop_back();
                }
            }
        };
        if (emptyRow) {
            place(-1, emptyId, -1, true, -1);
            walk();
        }
        for (int i = 0; i < n; ++i)
            if (parentOf[i] < 0) {
                place(i, idOf[i], -1, true, i);
                walk();
            }
        out.resize(at - out.data()); // records that hang from nothing are left out
        return out;
    }

    // The placed records as a tree: children in placing order.
    struct Node {
        int record, parent;
        int firstChild = -1, lastChild = -1, nextSibling = -1;
    };
    std::vector<Node> nodes;
    nodes.reserve(std::size_t(n) + 1);
    int firstRoot = -1, lastRoot = -1;
    auto link = [&](int node, int parent) {
        int& first = parent < 0 ? firstRoot : nodes[parent].firstChild;
        int& last = parent < 0 ? lastRoot : nodes[parent].lastChild;
        if (last < 0)
            first = node;
        else
            nodes[last].nextSibling = node;
        last = node;
    };
    std::vector<int> nodeOf(ids, -1);

    // A record becomes placeable at (pass, position); the queue hands them
    // out in the order the passes would meet them. Keys only grow: what a
    // placing releases comes later in the same pass or in a later one.
    MonotoneQueue queue;
    auto push = [&](quint64 pass, int pos) { queue.push((pass << 32) | quint32(pos)); };
    // The children of a record placed at (pass, pos): those after it in the
    // result are met in the same pass, those before it in the next one.
    // Those whose id is placed meanwhile are skipped when taken.
    auto release = [&](int id, quint64 pass, int pos) {
        for (int k = kidStart[std::size_t(id)]; k < kidStart[std::size_t(id) + 1]; ++k) {
            const int r = kids[std::size_t(k)];
            push(std::max<quint64>(2, r > pos ? pass : pass + 1), r);
        }
    };
    if (emptyRow) {
        nodes.push_back({-1, -1});
        link(0, -1);
        nodeOf[emptyId] = 0;
        release(emptyId, 1, -1);
    }
    for (int i = 0; i < n; ++i)
        if (parentOf[i] < 0)
            push(1, i);
    while (!queue.empty()) {
        const quint64 k = queue.pop();
        const quint64 pass = k >> 32;
        const int i = int(quint32(k));
        if (nodeOf[idOf[i]] >= 0)
            continue;
        const int parent = pass == 1 ? -1 : nodeOf[parentOf[i]];
        const int node = int(nodes.size());
        nodes.push_back({i, parent});
        link(node, parent);
        nodeOf[idOf[i]] = node;
        release(idOf[i], pass, i);
    }

    // Display order: each row, then its children's subtrees. The stack
    // holds the next sibling still to visit on each level.
    QVector<TreePlacement> out(qsizetype(nodes.size()));
    TreePlacement* at = out.data();
    std::vector<int> rowOfNode(nodes.size(), -1), stack;
    int row = 0;
    for (int node = firstRoot; node >= 0;) {
        const Node& nd = nodes[std::size_t(node)];
        rowOfNode[std::size_t(node)] = row;
        *at++ = {nd.record, nd.parent < 0 ? -1 : rowOfNode[std::size_t(nd.parent)]};
        ++row;
        if (nd.firstChild >= 0) {
            stack.push_back(nd.nextSibling);
            node = nd.firstChild;
            continue;
        }
        node = nd.nextSibling;
        while (node < 0 && !stack.empty()) {
            node = stack.back();
            stack.pop_back();
        }
    }
    return out;
}

} // namespace kestro
