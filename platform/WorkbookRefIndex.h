#pragma once

// The index of the formulas' references by the cells they name, so that following a written
// cell through the formulas takes time in proportion to what it reaches.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

// An area on a sheet: a cell, a referred area, a cell just written.
struct AreaRef {
    int sheet, c1, r1, c2, r2;
};

// Spans [lo, hi] of one column (rows) or one row (columns), each carrying the formula that
// refers to it. take() hands over every span that meets a given one and takes it out, in
// logarithmic time for each span handed over: the spans are ordered by their start, over a
// tree of the largest end of each part.
class SpanIndex {
public:
    void add(int lo, int hi, size_t formula) { m_spans.push_back({lo, hi, formula}); }

    void build()
    {
        std::sort(m_spans.begin(), m_spans.end(), [](const Span &a, const Span &b) { return a.lo < b.lo; });
        m_size = 1;
        while (m_size < m_spans.size())
            m_size *= 2;
        m_maxEnd.assign(2 * m_size, kTaken);
        for (size_t i = 0; i < m_spans.size(); ++i)
            m_maxEnd[m_size + i] = m_spans[i].hi;
        for (size_t i = m_size - 1; i >= 1; --i)
            m_maxEnd[i] = std::max(m_maxEnd[2 * i], m_maxEnd[2 * i + 1]);
    }

    template <class Found>
    void take(int lo, int hi, Found &found)
    {
        // the spans that start at hi or before, and of those the ones that end at lo or after
        const size_t starting = size_t(std::upper_bound(m_spans.begin(), m_spans.end(), hi,
                                                        [](int v, const Span &s) { return v < s.lo; })
                                       - m_spans.begin());
        if (starting > 0)
            take(1, 0, m_size, starting, lo, found);
    }

private:
    static constexpr int kTaken = std::numeric_limits<int>::min();
    struct Span {
        int lo, hi;
        size_t formula;
    };
    std::vector<Span> m_spans;
    std::vector<int> m_maxEnd;
    size_t m_size = 0;

    template <class Found>
    void take(size_t node, size_t from, size_t to, size_t starting, int lo, Found &found)
    {
        if (from >= starting || m_maxEnd[node] < lo)
            return;
        if (to - from == 1) {
            m_maxEnd[node] = kTaken;
            found(m_spans[from].formula);
            return;
        }
        const size_t mid = (from + to) / 2;
        take(2 * node, from, mid, starting, lo, found);
        take(2 * node + 1, mid, to, starting, lo, found);
        m_maxEnd[node] = std::max(m_maxEnd[2 * node], m_maxEnd[2 * node + 1]);
    }
};

// The references of the formulas to one sheet, indexed by the cells they name: a single cell
// by its address, an area no wider than kNarrow columns in each of its columns, one no taller
// than kNarrow rows in each of its rows, and the few larger ones in a list.
class SheetRefs {
public:
    void add(const AreaRef &a, size_t formula)
    {
        const int width = a.c2 - a.c1 + 1, height = a.r2 - a.r1 + 1;
        if (width == 1 && height == 1)
            m_cells[key(a.c1, a.r1)].push_back(formula);
        else if (width <= height && width <= kNarrow)
            for (int c = a.c1; c <= a.c2; ++c)
                m_columns[c].add(a.r1, a.r2, formula);
        else if (height < width && height <= kNarrow)
            for (int r = a.r1; r <= a.r2; ++r)
                m_rows[r].add(a.c1, a.c2, formula);
        else
            m_large.push_back({a, formula});
    }

    void build()
    {
        for (auto &[c, index] : m_columns)
            index.build();
        for (auto &[r, index] : m_rows)
            index.build();
    }

    // Hands over every formula whose reference meets the area, once: what was handed over is
    // taken out.
    template <class Found>
    void take(const AreaRef &w, Found &found)
    {
        const unsigned long long cells = (unsigned long long)(w.c2 - w.c1 + 1) * (unsigned long long)(w.r2 - w.r1 + 1);
        if (cells <= m_cells.size()) {
            for (int c = w.c1; c <= w.c2; ++c)
                for (int r = w.r1; r <= w.r2; ++r)
                    if (const auto it = m_cells.find(key(c, r)); it != m_cells.end()) {
                        const std::vector<size_t> formulas = std::move(it->second);
                        m_cells.erase(it);
                        for (size_t f : formulas)
                            found(f);
                    }
        } else {
            std::vector<size_t> met;
            for (auto it = m_cells.begin(); it != m_cells.end();) {
                const int c = int(it->first >> 32), r = int(it->first & 0xffffffffu);
                if (c >= w.c1 && c <= w.c2 && r >= w.r1 && r <= w.r2) {
                    met.insert(met.end(), it->second.begin(), it->second.end());
                    it = m_cells.erase(it);
                } else {
                    ++it;
                }
            }
            for (size_t f : met)
                found(f);
        }
        for (auto it = m_columns.lower_bound(w.c1); it != m_columns.end() && it->first <= w.c2; ++it)
            it->second.take(w.r1, w.r2, found);
        for (auto it = m_rows.lower_bound(w.r1); it != m_rows.end() && it->first <= w.r2; ++it)
            it->second.take(w.c1, w.c2, found);
        for (size_t i = 0; i < m_large.size();) {
            const AreaRef &a = m_large[i].first;
            if (a.c1 <= w.c2 && w.c1 <= a.c2 && a.r1 <= w.r2 && w.r1 <= a.r2) {
                const size_t f = m_large[i].second;
                m_large[i] = m_large.back();
                m_large.pop_back();
                found(f);
            } else {
                ++i;
            }
        }
    }

private:
    static constexpr int kNarrow = 16;
    static unsigned long long key(int c, int r) { return (unsigned long long)c << 32 | (unsigned)r; }
    std::unordered_map<unsigned long long, std::vector<size_t>> m_cells;
    std::map<int, SpanIndex> m_columns, m_rows;
    std::vector<std::pair<AreaRef, size_t>> m_large;
};
