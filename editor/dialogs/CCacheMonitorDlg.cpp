#include "editor/dialogs/CCacheMonitorDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/model/GameCalls.h"
#include "platform/GameText.h"

CCacheMonitorDlg::CCacheMonitorDlg(QWidget* parent) : QDialog(parent), timer_(new QTimer(this))
{
    setWindowTitle("Data Cache Monitor");
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Obiekt", "Typ", "Ost. pobranie"});
    list->header()->resizeSection(0, 200);
    list->header()->resizeSection(1, 64);
    list->header()->resizeSection(2, 80);
    unload = new QPushButton("Unload", this);
    refresh = new QPushButton("Refresh", this);
    convert = new QPushButton("Convert", this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(unload);
    buttons->addWidget(refresh);
    buttons->addWidget(convert);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    resize(400, 420);

    connect(unload, &QPushButton::clicked, [this] { UnloadAll(); });
    connect(refresh, &QPushButton::clicked, [this] { Refresh(); });
    connect(convert, &QPushButton::clicked, [this] { Convert(); });
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, [this] {
        if (isVisible())
            Refresh();
        else
            timer_->stop();
    });
}

void CCacheMonitorDlg::Open()
{
    Refresh();
    show();
    raise();
    activateWindow();
    timer_->start();
}

void CCacheMonitorDlg::Refresh()
{
    list->clear();
    for (const GameCalls::CacheEntry& entry : GameCalls::CacheEntries()) {
        // The delay comes in milliseconds and is shown in seconds.
        const QString lastUse = entry.loaded ? QString::asprintf("%.3f", entry.accessDelayMs * 0.001) : QString();
        new QTreeWidgetItem(list, {GameText_ToQt(entry.path), GameText_ToQt(entry.type), lastUse});
    }
}

void CCacheMonitorDlg::UnloadAll()
{
    GameCalls::UnloadCache();
    Refresh();
}

void CCacheMonitorDlg::Convert()
{
    GameCalls::ConvertCache();
}
