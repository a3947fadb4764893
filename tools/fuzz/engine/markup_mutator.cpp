#include <QByteArray>

#include <algorithm>
#include <optional>
#include <random>

// Most changes to the bytes of an XML text only make it ill-formed. Two in three are therefore made
// to one element: its value is mutated, or it is dropped, or it is copied to another place.

extern "C" std::size_t LLVMFuzzerMutate(char* data, std::size_t size, std::size_t largest);

namespace {

constexpr qsizetype longestGrowth = 32;

struct Element {
    qsizetype start = 0;
    qsizetype content = 0;
    qsizetype endTag = 0;
    qsizetype end = 0;
};

/// The first element that is closed from that place on.
std::optional<Element> elementFrom(const QByteArray& text, qsizetype from)
{
    const qsizetype endTag = text.indexOf("</", from);
    const qsizetype close = endTag < 0 ? -1 : text.indexOf('>', endTag);
    if (close < 0)
        return std::nullopt;
    const qsizetype start = text.lastIndexOf('<' + text.sliced(endTag + 2, close - endTag - 2), endTag);
    const qsizetype content = text.indexOf('>', start) + 1;
    return start < 0 || content > endTag ? std::nullopt : std::optional(Element{start, content, endTag, close + 1});
}

QByteArray mutated(QByteArray value)
{
    const qsizetype size = value.size();
    value.append(longestGrowth, '\0');
    value.resize(static_cast<qsizetype>(LLVMFuzzerMutate(value.data(), size, value.size())));
    return value;
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(char* data, std::size_t size, std::size_t largest, unsigned seed)
{
    std::minstd_rand random(seed);
    const auto below = [&](qsizetype limit) { return std::uniform_int_distribution<qsizetype>(0, limit - 1)(random); };
    QByteArray text(data, static_cast<qsizetype>(size));
    const auto element = elementFrom(text, below(text.size() + 1));
    if (!element || below(3) == 0)
        return LLVMFuzzerMutate(data, size, largest);

    const auto [start, content, endTag, end] = *element;
    if (below(2) == 0)
        text.replace(content, endTag - content, mutated(text.sliced(content, endTag - content)));
    else if (below(2) == 0)
        text.remove(start, end - start);
    else
        text.insert(below(2) == 0 ? end : text.indexOf('>', below(text.size())) + 1, text.sliced(start, end - start));

    text.truncate(static_cast<qsizetype>(largest));
    std::ranges::copy(text, data);
    return text.size();
}
