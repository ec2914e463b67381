#pragma once
// One reading of the scan result tree, as a run's end tells it: each
// category's count and flags, whether something marked is still counted in
// it, why a store below it could not be read, and each store below it that
// holds something or could not be read. Made in one walk of the tree: the
// clean's end and the result pages take their figures and entries from it.
//
// Widget-free; made where the tree lives (the main thread), a value after.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlistValue.h"
#include "ScanItem.h"

namespace ostrelle {

class TreeReading {
public:
    // A leaf below a category's nodes ("Internet Issues": a store of a
    // browser) that holds something or could not be read.
    struct Store {
        std::string node;  // its node's description ("Safari Issues")
        std::string name;  // its own ("Internet Cache")
        std::uint64_t count = 0;
        // Why it could not be read (none: it was read).
        std::optional<std::string> notRead;
        // Its mark says the user left it out.
        bool notSelected = false;
    };

    // A root of the tree.
    struct Category {
        std::string name;
        // What the root counts now.
        std::uint64_t count = 0;
        // A stop cut its count short, or it was never made, and no clean has
        // counted it since.
        bool countCutShort = false;
        // Such a count reached nothing (the category reads as not scanned),
        // or something: then what it shows is part of what is there, and
        // the scan page, the result list and the side bar mark it as
        // partly counted alike.
        bool notCounted() const { return countCutShort && count == 0; }
        bool partlyCounted() const { return countCutShort && count != 0; }
        bool cleanDone = false;
        // Something marked is still counted in it: the root itself, or, for
        // a category with nodes below it, a leaf.
        bool markedCounted = false;
        // Why the first store below it (or the root itself) could not be
        // read; empty when every one was.
        std::string notRead;
        std::vector<Store> stores;

        // What its stores hold, summed; why the first of them that could not
        // be read was not (empty: every one was read).
        std::uint64_t storesCount() const;
        std::string storesNotRead() const;
    };

    explicit TreeReading(const platform::PlistArray& tree);

    // The categories in row order; category() gives an empty one past the last.
    const std::vector<Category>& categories() const { return categories_; }
    const Category& category(int row) const;
    // The categories a store of which could not be read, each with the first
    // reason, in row order.
    std::vector<engine::NotRead> notRead() const;
    // The names of the categories whose count is cut short, in row order;
    // of those, the ones it reached nothing of, and the ones partly counted.
    std::vector<std::string> notScanned() const;
    std::vector<std::string> notCounted() const;
    std::vector<std::string> partlyCounted() const;

private:
    std::vector<std::string> namesWhere(bool (Category::*holds)() const) const;

    std::vector<Category> categories_;
};

}  // namespace ostrelle
