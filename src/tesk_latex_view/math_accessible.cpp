#include "tesk_latex_view/math_accessible.h"

#include "tesk_latex_view/math_widget.h"

#include <QAccessibleWidget>

#include <map>

namespace tesk::latex::view {

namespace {

class MathAccessible;

class PartAccessible final : public QAccessibleInterface {
public:
    PartAccessible(MathAccessible *root, QAccessibleInterface *parent, std::shared_ptr<SemanticsNode> node)
        : root_(root), parent_(parent), node_(std::move(node))
    { }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override { return parent_; }
    QAccessibleInterface *child(int index) const override;
    int childCount() const override { return int(node_->children.size()); }
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? node_->label : QString(); }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Equation; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

    const std::shared_ptr<SemanticsNode> &node() const { return node_; }

private:
    MathAccessible *root_;
    QAccessibleInterface *parent_;
    std::shared_ptr<SemanticsNode> node_;
};

class MathAccessible final : public QAccessibleWidget {
public:
    explicit MathAccessible(Math *w) : QAccessibleWidget(w, QAccessible::Equation) { }
    ~MathAccessible() override
    {
        for (auto &[node, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    Math *math() const { return static_cast<Math *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return math()->errorView() ? math()->source() : math()->spokenLabel();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(nodes().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const auto &n = nodes();
        return index >= 0 && index < int(n.size()) ? interfaceFor(n[index], const_cast<MathAccessible *>(this))
                                                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto &n = nodes();
        for (int i = 0; i < int(n.size()); ++i)
            if (interfaceFor(n[i], const_cast<MathAccessible *>(this)) == child) return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }

    QAccessibleInterface *interfaceFor(const std::shared_ptr<SemanticsNode> &node, QAccessibleInterface *parent) const
    {
        auto it = ids_.find(node.get());
        if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
        auto *iface = new PartAccessible(const_cast<MathAccessible *>(this), parent, node);
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
        ids_.emplace(node.get(), id);
        keep_.push_back(node);
        return iface;
    }

    QRect toScreen(const QRectF &local) const
    {
        // Parts are placed in the formula's frame, drawn at the widget's draw offset.
        const QPoint tl = math()->mapToGlobal((local.topLeft() + math()->drawOffset()).toPoint());
        return QRect(tl, local.size().toSize());
    }

    // The part nodes of the current layout; rebuilt when the layout or parse result changes.
    const std::vector<std::shared_ptr<SemanticsNode>> &nodes() const
    {
        RenderMath &r = math()->renderObject();
        if (r.mathLayout() != forLayout_ || r.result() != forResult_) {
            forLayout_ = r.mathLayout();
            forResult_ = r.result();
            nodes_ = r.assembleSemantics();
        }
        return nodes_;
    }

private:
    mutable std::shared_ptr<const MathLayout> forLayout_;
    mutable std::shared_ptr<const ParseResult> forResult_;
    mutable std::vector<std::shared_ptr<SemanticsNode>> nodes_;
    mutable std::map<const SemanticsNode *, QAccessible::Id> ids_;
    mutable std::vector<std::shared_ptr<SemanticsNode>> keep_; // keeps the keys of ids_ alive
};

bool PartAccessible::isValid() const { return root_ && root_->isValid(); }
QWindow *PartAccessible::window() const { return root_->window(); }
QAccessibleInterface *PartAccessible::child(int index) const
{
    return index >= 0 && index < childCount()
               ? root_->interfaceFor(node_->children[index], const_cast<PartAccessible *>(this))
               : nullptr;
}
int PartAccessible::indexOfChild(const QAccessibleInterface *c) const
{
    for (int i = 0; i < childCount(); ++i)
        if (child(i) == c) return i;
    return -1;
}
QAccessibleInterface *PartAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i)
        if (child(i)->rect().contains(x, y)) return child(i);
    return nullptr;
}
QRect PartAccessible::rect() const { return root_->toScreen(node_->rect); }

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("tesk::latex::view::Math") && object && object->isWidgetType())
        return new MathAccessible(static_cast<Math *>(object));
    return nullptr;
}

} // namespace

void installMathAccessibility()
{
    static bool done = false;
    if (done) return;
    done = true;
    QAccessible::installFactory(factory);
}

} // namespace tesk::latex::view
