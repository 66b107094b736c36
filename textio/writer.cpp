// The layout interpreter. It walks the item table the way the layout reads:
// a value field with no value left ends the operation on the spot, and
// values that outlast the layout start a new line and resume at the last
// group of the outermost level (or at the first item when there is none).
#include "writer.h"

#include "fields.h"

namespace {

class Walk {
public:
    explicit Walk(std::span<const Value> values) : values(values) {}

    // Walks items [from, end) of one level; false once the values ran out
    // at a field.
    bool items(const std::vector<Item>& list, std::size_t from = 0)
    {
        for (std::size_t k = from; k < list.size(); ++k)
            if (!item(list[k]))
                return false;
        return true;
    }

    bool valuesLeft() const { return next < values.size(); }
    std::size_t used() const { return next; }

    void finishLine()
    {
        lines.push_back(line);
        line.clear();
        position = 0;
    }

    std::vector<std::string> lines;

private:
    bool item(const Item& it)
    {
        switch (it.kind) {
        case ItemKind::Text:
            put(it.text);
            return true;
        case ItemKind::Skip:
            if (it.width > 0)
                position += static_cast<std::size_t>(it.width);
            return true;
        case ItemKind::Newline:
            finishLine();
            return true;
        case ItemKind::Group:
            for (int c = 0; c < it.count; ++c)
                if (!items(it.items))
                    return false;
            return true;
        case ItemKind::Fixed:
        case ItemKind::Int:
        case ItemKind::Chars:
            for (int c = 0; c < it.count; ++c) {
                if (!valuesLeft())
                    return false;
                put(field(it, values[next++]));
            }
            return true;
        }
        return true;
    }

    static std::string field(const Item& it, const Value& v)
    {
        switch (it.kind) {
        case ItemKind::Fixed:
            if (v.kind == Value::Kind::Real)
                return formatFixed(v.real, it.width, it.decimals);
            if (v.kind == Value::Kind::Whole)
                return formatFixed(static_cast<double>(v.whole), it.width, it.decimals);
            break;
        case ItemKind::Int:
            if (v.kind == Value::Kind::Whole)
                return formatInt(v.whole, it.width);
            break;
        case ItemKind::Chars:
            if (v.kind == Value::Kind::Text)
                return formatChars(v.textValue, it.width);
            break;
        default:
            break;
        }
        // A value of the wrong kind for its field does not fit it.
        return std::string(it.width > 0 ? it.width : 0, '*');
    }

    // Positions passed over by skip become blanks only when something is
    // written further right.
    void put(const std::string& s)
    {
        if (s.empty())
            return;
        if (position > line.size())
            line.append(position - line.size(), ' ');
        line += s;
        position = line.size();
    }

    std::span<const Value> values;
    std::size_t next = 0;
    std::string line;
    std::size_t position = 0;
};

std::size_t resumptionPoint(const Layout& layout)
{
    for (std::size_t k = layout.size(); k-- > 0;)
        if (layout[k].kind == ItemKind::Group)
            return k;
    return 0;
}

}  // namespace

std::vector<std::string> layOut(const Layout& layout, std::span<const Value> values)
{
    Walk walk(values);
    bool complete = walk.items(layout);
    std::size_t resume = resumptionPoint(layout);
    while (complete && walk.valuesLeft()) {
        std::size_t before = walk.used();
        walk.finishLine();
        complete = walk.items(layout, resume);
        // A pass that takes no value would never end; the programs' layouts
        // always hold a value field where values remain.
        if (walk.used() == before)
            break;
    }
    walk.finishLine();
    return std::move(walk.lines);
}
