/*
 * Keeps the pane on the viewer or on a welcome page built once at construction, and chooses
 * between them from the folder tree. Follow connects the model's row insertions, row removals and
 * resets to UpdatePage, then runs it once. UpdatePage shows the welcome only while a model is
 * followed and no server node hangs directly under the tree's root. The welcome's button only
 * re-emits AddServerClicked, so adding the server is left to whoever listens.
 */
#include "ui/unitWelcomePane.h"

#include "store/unitInterfaceUtils.h"
#include "ui/unitFolderTreeModel.h"

#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Only the root's direct children are checked for fkServer; a tree with no root counts as having
// no account.
bool HasAccount(const cFolderTree& tree)
{
    const cFolderNode* root = tree.Root();
    if (!root) return false;
    return std::any_of(root->Children.begin(), root->Children.end(),
                       [](const auto& node) { return node->Info.Kind == fkServer; });
}

QLabel* Heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    // The heading is half again the label's own font size, so it scales with the user's font.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

TfraWelcomePane::TfraWelcomePane(QWidget* viewer, QWidget* parent)
    : QStackedWidget(parent), Viewer(viewer), Welcome(CreateWelcome())
{
    setObjectName(QStringLiteral("WelcomePane"));
    addWidget(Viewer);
    addWidget(Welcome);
}

QWidget* TfraWelcomePane::CreateWelcome()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pnlWelcome"));
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto* text = new QLabel(QStringLiteral(
        "To read news, add the news server your provider gave you: its address and, "
        "when it asks for one, your login. Then choose the newsgroups to subscribe to."));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // Lines a reader takes in at a glance, however wide the pane.
    text->setMaximumWidth(60 * text->fontMetrics().averageCharWidth());
    auto* button = new QPushButton(QStringLiteral("&Add a news server..."));
    button->setObjectName(QStringLiteral("btnAddServer"));
    connect(button, &QPushButton::clicked, this, &TfraWelcomePane::AddServerClicked);

    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(Heading(QStringLiteral("Welcome to Halbrek Tidora")));
    column->addSpacing(text->fontMetrics().height());
    // Centred by stretches, not by alignment: an aligned label would get its
    // one-line height and cut the wrapped lines.
    auto* textRow = new QHBoxLayout;
    textRow->addStretch(1);
    textRow->addWidget(text, 100);
    textRow->addStretch(1);
    column->addLayout(textRow);
    column->addSpacing(text->fontMetrics().height());
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(2);
    column->setContentsMargins(24, 12, 24, 12);
    return page;
}

void TfraWelcomePane::Follow(const cFolderTreeModel* folders)
{
    Folders = folders;
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(folders, signal, this, &TfraWelcomePane::UpdatePage);
    connect(folders, &QAbstractItemModel::modelReset, this, &TfraWelcomePane::UpdatePage);
    UpdatePage();
}

void TfraWelcomePane::UpdatePage()
{
    // Before Follow, Folders is null and the viewer stays; after it, each tree change picks the
    // page anew, so the welcome leaves as soon as any server node exists.
    setCurrentWidget(Folders && !HasAccount(Folders->Tree()) ? Welcome : Viewer);
}
