#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <string>
#include <string_view>
#include <unordered_map>

namespace db {

// The order of the collation "pinyin" that every connection knows: texts as a Chinese office
// sorts names, by their readings (ICU's Chinese order through QCollator): digits and
// punctuation first, then Chinese by pinyin, then Latin letters.
class TPinyinOrder {
public:
    TPinyinOrder();
    // Compares two UTF-8 texts as the database hands them over: <0, 0 or >0.
    int compare(std::string_view a, std::string_view b);

private:
    const QCollatorSortKey &key(std::string_view text);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    QCollator m_collator;
    // A sort compares the same names over and over: each distinct text is keyed once.
    std::unordered_map<std::string, QCollatorSortKey, Hash, std::equal_to<>> m_keys;
};

} // namespace db
