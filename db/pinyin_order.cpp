#include "db/pinyin_order.h"

#include <QLocale>

namespace db {

namespace {
// Enough for every name of a large office; beyond it the keys are made again as needed.
constexpr size_t kMaxKeys = 200000;
} // namespace

TPinyinOrder::TPinyinOrder() : m_collator(QLocale(QLocale::Chinese, QLocale::China)) {}

int TPinyinOrder::compare(std::string_view a, std::string_view b)
{
    if (a == b)
        return 0;
    // A copy (shared, cheap): looking up b may clear the keys.
    const QCollatorSortKey ka = key(a);
    return ka.compare(key(b));
}

const QCollatorSortKey &TPinyinOrder::key(std::string_view text)
{
    const auto found = m_keys.find(text);
    if (found != m_keys.end())
        return found->second;
    if (m_keys.size() >= kMaxKeys)
        m_keys.clear();
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return m_keys.emplace(std::string(text), m_collator.sortKey(s)).first->second;
}

} // namespace db
