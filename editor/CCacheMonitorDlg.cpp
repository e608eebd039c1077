#include "editor/CCacheMonitorDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GSys/Core/GNumber.h"
#include "GSys/Lua/GLua.h"
#include "editor/EditorLua.h"
#include "platform/GameText.h"

namespace {

QString GlobalText(const char* name)
{
    return GameText_ToQt(LuaGetString(name).value_or(""));
}

}  // namespace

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
    EditorLua_DoString("tmp = GC_GCount()");
    const int count = GSys_ToInt(LuaGetNumber("tmp"));
    for (int i = 0; i < count; ++i) {
        EditorLua_DoString("tmp1 = GC_GPath(%d)", i);
        EditorLua_DoString("tmp2 = GC_GType(%d)", i);
        EditorLua_DoString("tmp3 = GC_GAccessDelay(%d)", i);
        EditorLua_DoString("tmp4 = GC_IsLoaded(%d)", i);
        // The delay comes in milliseconds and is shown in seconds.
        const QString lastUse =
            LuaGetNumber("tmp4") == 0 ? QString() : QString::asprintf("%.3f", LuaGetNumber("tmp3") * 0.001);
        new QTreeWidgetItem(list, {GlobalText("tmp1"), GlobalText("tmp2"), lastUse});
    }
    for (const char* name : {"tmp", "tmp1", "tmp2", "tmp3", "tmp4"})
        EditorLua_DoString("%s = nil", name);
}

void CCacheMonitorDlg::UnloadAll()
{
    EditorLua_DoString("GC_UnloadAll()");
    Refresh();
}

void CCacheMonitorDlg::Convert()
{
    EditorLua_DoString("GC_PreloadAll()");
    EditorLua_DoString("GC_UnloadAll()");
}
