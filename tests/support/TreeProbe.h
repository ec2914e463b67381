#pragma once
// Sets up a result tree no scan of the test's home would leave: its nodes as
// plain values, changed without the tree's verbs and so without telling
// anyone, as a test's arrangement is. Main thread.
#include "ResultTree.h"

namespace ostrelle {

class TreeProbe {
public:
    static platform::PlistArray& nodes(ResultTree& tree) { return tree.nodes_; }
};

}  // namespace ostrelle
