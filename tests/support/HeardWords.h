#pragma once
// How many of the words someone said a speech engine heard, in the order they were said: the
// longest common subsequence of the two lists, so a missed, added or wrong word costs one each
// and nothing counts twice. The speech tests and the speech benchmark both score with it.

#include "Core/Edit/Captions.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zevrin::test {

inline std::size_t wordsHeardInOrder(const std::vector<std::string>& said,
                                     const std::vector<CaptionWord>& heard)
{
    std::vector<std::vector<std::size_t>> m(said.size() + 1,
                                            std::vector<std::size_t>(heard.size() + 1, 0));
    for (std::size_t i = 1; i <= said.size(); ++i)
        for (std::size_t j = 1; j <= heard.size(); ++j)
            m[i][j] = said[i - 1] == heard[j - 1].text ? m[i - 1][j - 1] + 1
                                                       : std::max(m[i - 1][j], m[i][j - 1]);
    return m[said.size()][heard.size()];
}

} // namespace zevrin::test
