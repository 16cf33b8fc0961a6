#include "app/formlayout.h"

#include "app/accessiblenames.h"
#include "app/afterfirstpaint.h"
#include "app/formfamilies.h"
#include "app/formstyle.h"
#include "app/focuschain.h"
#include "app/lamps.h"
#include "app/recordview.h"
#include "app/wideblanklabel.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <optional>
#include <vector>

namespace FormLayout {

namespace {

enum class Kind { Frame, Label, Text, Memo, MemoScroll, Button, Combo, Line, Picture, Lamp };

enum Flag : unsigned {
    None = 0,
    Hidden = 1 << 0,
    Centred = 1 << 1,
    RedText = 1 << 2,
    BlueText = 1 << 3,
    MenuText = 1 << 4,
    Opaque = 1 << 5,
    UnitFont = 1 << 6,  // "Arial" 10.5 pt
    HintFont = 1 << 7,  // "Arial" 9 pt
    UploadFont = 1 << 8, // "宋体" 14.25 pt bold
    WideBlanks = 1 << 9, // blanks as wide as a monospaced face's (wideblanklabel.h), so the boxes fit its gaps
};

// A line's rectangle holds its two end points: (x1, y1, x2, y2).
struct Control
{
    Kind kind;
    const char *name;
    const char *parent; // nullptr: the window
    int left, top, width, height;
    const char *text;
    unsigned flags;
    // What a screen reader needs beyond the caption: a box's name (its label), a button's
    // description (which row it acts on), a counter's words before its number, a lamp's state.
    const char *accessible;
    const char *items;      // list entries, '|' between them
};

const Control Controls[] = {
    // Serial settings.
    {Kind::Frame, "Frame5", nullptr, 120, 120, 2415, 5535, "串口设置", None, nullptr, nullptr},
    {Kind::Label, "Label3", "Frame5", 360, 240, 1092, 252, "串口号", None, nullptr, nullptr},
    {Kind::Combo, "Combo1", "Frame5", 1080, 240, 855, 300, "COM4", None, "串口号",
     "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|COM9|COM10|COM11|COM12|COM13|COM14|COM15|COM16|"
     "COM17|COM18|COM19|COM20|COM21|COM22|COM23|COM24|COM25"},
    {Kind::Label, "Label5_2", "Frame5", 360, 600, 612, 252, "波特率", None, nullptr, nullptr},
    {Kind::Combo, "Combo2", "Frame5", 1080, 600, 855, 300, "9600", None, "波特率", "9600|19200"},
    {Kind::Label, "Label5_0", "Frame5", 360, 960, 612, 252, "校验位", None, nullptr, nullptr},
    {Kind::Combo, "Combo3", "Frame5", 1080, 960, 855, 300, "无校验", None, "校验位", "无校验"},
    {Kind::Label, "Label5_1", "Frame5", 360, 1320, 612, 252, "数据位", None, nullptr, nullptr},
    {Kind::Combo, "Combo4", "Frame5", 1080, 1320, 855, 300, "8", None, "数据位", "8"},
    {Kind::Label, "Label5_3", "Frame5", 360, 1680, 612, 252, "停止位", None, nullptr, nullptr},
    {Kind::Combo, "Combo5", "Frame5", 1080, 1680, 855, 300, "1", None, "停止位", "1"},
    {Kind::Button, "cmdCom", "Frame5", 120, 2040, 975, 375, "打开串口", None, nullptr, nullptr},
    {Kind::Button, "Command1", "Frame5", 1320, 2040, 975, 375, "关闭串口", None, nullptr, nullptr},
    {Kind::Label, "Label7", "Frame5", 120, 2760, 1335, 255, "串口发送数据", None, nullptr, nullptr},
    {Kind::Memo, "txtCommand", "Frame5", 120, 3000, 2175, 435, "", None, "串口发送数据", nullptr},
    {Kind::Label, "Label1_0", "Frame5", 120, 3480, 1335, 255, "串口接收数据", None, nullptr, nullptr},
    {Kind::Memo, "txtState", "Frame5", 120, 3720, 2175, 735, "", None, "串口接收数据", nullptr},
    {Kind::Label, "Label1_1", "Frame5", 120, 4560, 1935, 255, "成功接收/循环 计数", None, nullptr, nullptr},
    {Kind::Label, "lblErrCounter", "Frame5", 120, 4920, 975, 255, "0", Centred, "成功接收计数", nullptr},
    {Kind::Line, "Line1_0", "Frame5", 1320, 4920, 1200, 5160, "", None, nullptr, nullptr},
    {Kind::Label, "lblCounter", "Frame5", 1320, 4920, 975, 255, "0", Centred, "循环计数", nullptr},
    {Kind::Label, "Label1_2", "Frame5", 120, 5880, 1935, 255, "适用产品型号", RedText, nullptr, nullptr},
    {Kind::Label, "Label1_3", "Frame5", 120, 6120, 2055, 255, "KX4816N", None, nullptr, nullptr},

    // Modbus settings and the link lamp.
    {Kind::Frame, "Frame10", nullptr, 2640, 120, 7575, 735, "MODBUS设置", None, nullptr, nullptr},
    {Kind::Label, "Label8_0", "Frame10", 120, 360, 855, 255, "设备地址", None, nullptr, nullptr},
    {Kind::Text, "txtStationID", "Frame10", 840, 360, 495, 270, "2", Centred, "设备地址", nullptr},
    {Kind::Label, "Label8_3", "Frame10", 1560, 360, 855, 255, "功 能 码", None, nullptr, nullptr},
    {Kind::Text, "txtFunID", "Frame10", 2280, 360, 495, 270, "3", Centred, "功能码", nullptr},
    {Kind::Label, "Label8_1", "Frame10", 2880, 360, 855, 255, "超始地址", None, nullptr, nullptr},
    {Kind::Text, "txtStartID", "Frame10", 3600, 360, 495, 270, "0", Centred, "超始地址", nullptr},
    {Kind::Label, "Label8_2", "Frame10", 4320, 360, 735, 255, "数据长度", None, nullptr, nullptr},
    {Kind::Text, "txtDataLength", "Frame10", 5040, 360, 495, 270, "6", Centred, "数据长度", nullptr},
    {Kind::Picture, "Picture2", "Frame10", 6240, 240, 900, 255, "", None, nullptr, nullptr},
    // Back to front: the window opens with the red lamp showing.
    {Kind::Lamp, "imgConnected", "Picture2", 360, 0, 240, 240, "", None, "已连接", nullptr},
    {Kind::Lamp, "ImgYellow", "Picture2", 360, 0, 240, 240, "", None, "等待应答", nullptr},
    {Kind::Lamp, "imgNotConnected", "Picture2", 360, 0, 225, 240, "", None, "未连接", nullptr},

    // Device address change.
    {Kind::Frame, "Frame12", nullptr, 2640, 960, 7575, 735, "设备地址修改操作", None, nullptr, nullptr},
    {Kind::Label, "Label2_7", "Frame12", 240, 390, 1815, 255, "将地址      修改为  ", WideBlanks, nullptr, nullptr},
    {Kind::Text, "txtSetID_0", "Frame12", 840, 360, 435, 270, "1", None, "原设备地址", nullptr},
    {Kind::Text, "txtSetID_1", "Frame12", 1920, 360, 555, 270, "1", None, "新设备地址", nullptr},
    {Kind::Button, "cmdChangeID", "Frame12", 4200, 240, 1215, 375, "执行", None, "执行地址修改", nullptr},
    {Kind::Button, "cmdReadAdd", "Frame12", 5760, 240, 1215, 375, "读地址", None, nullptr, nullptr},

    // Live data.
    {Kind::Frame, "Frame1", nullptr, 2640, 1800, 7575, 3855, "实时数据", None, nullptr, nullptr},
    {Kind::Label, "lblDanWei_2", "Frame1", 120, 360, 1395, 300, "土壤水分值", None, nullptr, nullptr},
    {Kind::Text, "txtValue_0", "Frame1", 1560, 360, 1000, 270, "0", Centred, "土壤水分值", nullptr},
    {Kind::Label, "lblDanWei_0", "Frame1", 2640, 360, 855, 255, "%", RedText | UnitFont, nullptr, nullptr},
    {Kind::Label, "lblDanWei_1", "Frame1", 120, 780, 1395, 300, "电压值", None, nullptr, nullptr},
    {Kind::Text, "txtValue_1", "Frame1", 1560, 780, 1000, 270, "0", Centred, "电压值", nullptr},
    {Kind::Label, "lblDanWei_3", "Frame1", 2640, 780, 615, 255, "V", RedText | UnitFont, nullptr, nullptr},
    {Kind::Label, "lblDanWei_4", "Frame1", 120, 1200, 1395, 180, "量程系数", None, nullptr, nullptr},
    {Kind::Text, "txtValue_2", "Frame1", 1560, 1200, 1000, 270, "0", Centred, "量程系数", nullptr},
    {Kind::Label, "lblDanWei_11", "Frame1", 2640, 1200, 3855, 255, "值范围为0.2~6.0默认值1.0", RedText | HintFont, nullptr, nullptr},
    {Kind::Label, "lblDanWei_9", "Frame1", 120, 1600, 1395, 300, "模式设置", None, nullptr, nullptr},
    {Kind::Text, "txtValue_3", "Frame1", 1560, 1600, 1000, 270, "0", Centred, "模式设置", nullptr},
    {Kind::Button, "cmdSet_0", "Frame1", 2640, 1600, 855, 275, "设置", None, "设置模式设置", nullptr},
    {Kind::Label, "Label2_6", "Frame1", 3600, 1600, 2175, 255, "值范围为：0，1", RedText, nullptr, nullptr},
    {Kind::Label, "lblDanWei_12", "Frame1", 120, 2010, 1395, 300, "醒来时间", None, nullptr, nullptr},
    {Kind::Text, "txtValue_4", "Frame1", 1560, 2010, 1000, 270, "0", Centred, "醒来时间", nullptr},
    {Kind::Button, "cmdSet_1", "Frame1", 2640, 2010, 855, 275, "设置", None, "设置醒来时间", nullptr},
    {Kind::Label, "Label2_0", "Frame1", 3600, 2010, 2775, 255, "值范围为：10-65000，默认10", RedText, nullptr, nullptr},
    {Kind::Label, "lblDanWei_7", "Frame1", 120, 2400, 1395, 300, "休眠时间", None, nullptr, nullptr},
    {Kind::Text, "txtValue_5", "Frame1", 1560, 2400, 1000, 270, "0", Centred, "休眠时间", nullptr},
    {Kind::Button, "cmdSet_2", "Frame1", 2640, 2400, 855, 275, "设置", None, "设置休眠时间", nullptr},
    {Kind::Label, "Label2_5", "Frame1", 3600, 2400, 3495, 255, "值范围为：0-65000，每个单位约10秒", RedText, nullptr, nullptr},
    {Kind::Button, "Command2", "Frame1", 4920, 240, 2400, 600, "主动上传模式", UploadFont, nullptr, nullptr},
    {Kind::Line, "Line2_1", "Frame1", -120, 2880, 7440, 2880, "", None, nullptr, nullptr},
    {Kind::Button, "cmdOpenADJ", "Frame1", 240, 3240, 735, 375, "校正", None, nullptr, nullptr},
    {Kind::Label, "Label8_4", "Frame1", 1560, 3240, 1215, 255, "定时时长(ms)", None, nullptr, nullptr},
    {Kind::Text, "txtTimerSet", "Frame1", 2880, 3240, 615, 270, "1000", None, "定时时长(ms)", nullptr},
    {Kind::Button, "comDoOnce", "Frame1", 3840, 3240, 975, 375, "单次", None, nullptr, nullptr},
    {Kind::Button, "cmdOneM", "Frame1", 5040, 3240, 975, 375, "循环", None, nullptr, nullptr},
    {Kind::Button, "cmdStopOnce", "Frame1", 6360, 3240, 855, 375, "停止", None, nullptr, nullptr},

    // Upload record.
    {Kind::Frame, "Frame2", nullptr, 10320, 120, 3855, 5535, "上传记录", None, nullptr, nullptr},
    {Kind::MemoScroll, "txtUp", "Frame2", 120, 240, 3615, 5055, "", None, "上传记录", nullptr},

    // Data calibration, below the client area until the panel toggle expands the window.
    {Kind::Frame, "Frame3", nullptr, 120, 5760, 10095, 1815, "数据校准", None, nullptr, nullptr},
    {Kind::Label, "lblDanWei_6", "Frame3", 120, 360, 1395, 300, "1 水分电压低值", None, nullptr, nullptr},
    {Kind::Text, "txtValue_6", "Frame3", 1560, 360, 1000, 270, "0", Centred, "1 水分电压低值", nullptr},
    {Kind::Button, "cmdRead_0", "Frame3", 2640, 360, 735, 255, "读", None, "读1 水分电压低值", nullptr},
    {Kind::Button, "cmdSet_3", "Frame3", 3720, 360, 855, 275, "设置", None, "设置1 水分电压低值", nullptr},
    {Kind::Label, "Label2_4", "Frame3", 4800, 360, 1695, 255, "值范围为：0-5000", RedText, nullptr, nullptr},
    {Kind::Label, "lblDanWei_5", "Frame3", 120, 720, 1395, 300, "2 水分电压高值", None, nullptr, nullptr},
    {Kind::Text, "txtValue_7", "Frame3", 1560, 720, 1000, 270, "0", Centred, "2 水分电压高值", nullptr},
    {Kind::Button, "cmdRead_1", "Frame3", 2640, 720, 735, 255, "读", None, "读2 水分电压高值", nullptr},
    {Kind::Button, "cmdSet_4", "Frame3", 3720, 720, 855, 275, "设置", None, "设置2 水分电压高值", nullptr},
    {Kind::Label, "Label2_1", "Frame3", 4800, 720, 2535, 255, "值范围为：100-10000", RedText, nullptr, nullptr},
    {Kind::Label, "lblDanWei_16", "Frame3", 120, 1080, 1395, 300, "3 水分显示低值", None, nullptr, nullptr},
    {Kind::Text, "txtValue_8", "Frame3", 1560, 1080, 1000, 270, "0", Centred, "3 水分显示低值", nullptr},
    {Kind::Button, "cmdSet_5", "Frame3", 3720, 1080, 855, 275, "设置", None, "设置3 水分显示低值", nullptr},
    {Kind::Label, "Label2_8", "Frame3", 4800, 1080, 1815, 255, "值范围为：0-65534", RedText, nullptr, nullptr},
    {Kind::Label, "lblDanWei_15", "Frame3", 120, 1440, 1395, 300, "4 水分显示高值", None, nullptr, nullptr},
    {Kind::Text, "txtValue_9", "Frame3", 1560, 1440, 1000, 270, "0", Centred, "4 水分显示高值", nullptr},
    {Kind::Button, "cmdSet_6", "Frame3", 3720, 1440, 855, 275, "设置", None, "设置4 水分显示高值", nullptr},
    {Kind::Label, "Label2_3", "Frame3", 4800, 1440, 2535, 255, "值范围为：10-65534", RedText, nullptr, nullptr},
    {Kind::Label, "lblDanWei_13", "Frame3", 120, 1800, 1395, 300, "5 温度系数", Hidden, nullptr, nullptr},
    {Kind::Text, "txtValue_10", "Frame3", 1560, 1800, 1000, 270, "0", Centred | Hidden, "5 温度系数", nullptr},
    {Kind::Button, "cmdSet_7", "Frame3", 3720, 1800, 855, 275, "设置", Hidden, "设置5 温度系数", nullptr},
    {Kind::Label, "Label2_9", "Frame3", 4800, 1800, 2535, 255, "值范围为：10-65500", RedText | Hidden, nullptr, nullptr},
    {Kind::Label, "lblDanWei_14", "Frame3", 120, 2160, 1395, 300, "6 温度偏移量", Hidden, nullptr, nullptr},
    {Kind::Text, "txtValue_11", "Frame3", 1560, 2160, 1000, 270, "0", Centred | Hidden, "6 温度偏移量", nullptr},
    {Kind::Button, "cmdSet_8", "Frame3", 3720, 2160, 855, 275, "设置", Hidden, "设置6 温度偏移量", nullptr},
    {Kind::Label, "Label2_10", "Frame3", 4800, 2160, 2535, 255, "值范围为：10-65500", RedText | Hidden, nullptr, nullptr},
    {Kind::Label, "lblDanWei_10", "Frame3", 120, 2520, 1275, 300, "7 温度电压低值", Hidden, nullptr, nullptr},
    {Kind::Text, "txtValue_12", "Frame3", 1560, 2520, 1000, 270, "352", Centred | Hidden, "7 温度电压低值", nullptr},
    {Kind::Button, "cmdRead_2", "Frame3", 2640, 2520, 735, 255, "读", Hidden, "读7 温度电压低值", nullptr},
    {Kind::Button, "cmdSet_9", "Frame3", 3720, 2520, 855, 275, "设置", Hidden, "设置7 温度电压低值", nullptr},
    {Kind::Label, "Label2_11", "Frame3", 4800, 2520, 2535, 255, "值范围为：10-2500", RedText | Hidden, nullptr, nullptr},
    {Kind::Label, "lblDanWei_17", "Frame3", 120, 2880, 1275, 300, "8 温度电压高值", Hidden, nullptr, nullptr},
    {Kind::Text, "txtValue_13", "Frame3", 1560, 2880, 1000, 270, "2352", Centred | Hidden, "8 温度电压高值", nullptr},
    {Kind::Button, "cmdRead_3", "Frame3", 2640, 2880, 735, 255, "读", Hidden, "读8 温度电压高值", nullptr},
    {Kind::Button, "cmdSet_10", "Frame3", 3720, 2880, 855, 275, "设置", Hidden, "设置8 温度电压高值", nullptr},
    {Kind::Label, "Label2_12", "Frame3", 4800, 2880, 2535, 255, "值范围为：10-2500", RedText, nullptr, nullptr},
    {Kind::Label, "Label2_2", "Frame3", 120, 3240, 1335, 255, "9 低温阻值", Hidden | Opaque | MenuText, nullptr, nullptr},
    {Kind::Text, "txtValue_14", "Frame3", 1560, 3240, 1000, 270, "100.00", Centred | Hidden, "9 低温阻值", nullptr},
    {Kind::Label, "lblDanWei_8", "Frame3", 120, 3600, 1275, 300, "10 高温阻值", Hidden, nullptr, nullptr},
    {Kind::Text, "txtValue_15", "Frame3", 1560, 3600, 1000, 270, "123.24", Centred | Hidden, "10 高温阻值", nullptr},
    {Kind::Button, "Command3", "Frame3", 8040, 720, 1815, 615, "读所有参数", None, nullptr, nullptr},
    {Kind::Button, "cmdCal", "Frame3", 2760, 3240, 1935, 615, "计算温度参数", Hidden, nullptr, nullptr},
    {Kind::Line, "Line3", "Frame3", 7680, 240, 7680, 3000, "", Hidden, nullptr, nullptr},
    {Kind::Label, "Label2_13", "Frame3", 14760, 720, 1695, 255, "温度校正步骤", RedText | Hidden, nullptr, nullptr},
    {Kind::Label, "Label2_14", "Frame3", 13800, 1080, 3255, 375, "将探针放在0度环境中，第7项“读”操作", BlueText | Hidden, nullptr, nullptr},
    {Kind::Label, "Label2_15", "Frame3", 13800, 1440, 3255, 375, "将探针放在60度水中，第8项“读”操作", BlueText | Hidden, nullptr, nullptr},
    {Kind::Label, "Label2_16", "Frame3", 13800, 1800, 3255, 375, "计算温度参数", BlueText | Hidden, nullptr, nullptr},
    {Kind::Label, "Label2_17", "Frame3", 14040, 1920, 3255, 375, "第5项，“设置”操作,保存系数", BlueText | Hidden, nullptr, nullptr},
    {Kind::Label, "Label2_18", "Frame3", 13800, 2400, 3255, 375, "第6项，“设置”操作，保存偏移量", BlueText | Hidden, nullptr, nullptr},
};

// A straight line between two points, drawn in the window's text colour.
class LineWidget : public QWidget
{
public:
    LineWidget(QPoint from, QPoint to, QWidget *parent)
        : QWidget(parent)
    {
        const QRect bounds = QRect(from, to).normalized().adjusted(0, 0, 1, 1);
        setGeometry(bounds);
        m_from = from - bounds.topLeft();
        m_to = to - bounds.topLeft();
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawLine(m_from, m_to);
    }

private:
    QPoint m_from;
    QPoint m_to;
};

QRect PixelRect(const Control &c)
{
    return QRect(Pixels(c.left), Pixels(c.top), Pixels(c.width), Pixels(c.height));
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Asked once a name: each question lists the whole database.
bool SystemHasFamily(const QString &family)
{
    static QHash<QString, bool> answers;
    const auto known = answers.constFind(family);
    if (known != answers.constEnd())
        return *known;
    return answers[family] = QFontDatabase::hasFamily(family);
}

// Falls back to the window's CJK families where the named ones are missing. A missing
// name is dropped, not left for Qt to pass over: the face is the same, but a font that
// names one is matched apart from the form's and costs its own fallback search in
// fontconfig at the first paint.
void SetFont(QWidget *widget, QStringList families, qreal points, bool bold)
{
    QFont font = widget->font();
    families.removeIf([](const QString &family) { return !SystemHasFamily(family); });
    families << font.families();
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    widget->setFont(font);
}

QWidget *Create(const Control &c, QWidget *parent)
{
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case Kind::Frame:
        return new QGroupBox(text, parent);
    case Kind::Label: {
        auto *label = (c.flags & WideBlanks) ? new WideBlankLabel(text, parent) : new QLabel(text, parent);
        label->setAlignment((c.flags & Centred) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case Kind::Text: {
        auto *edit = new QLineEdit(text, parent);
        edit->setAlignment((c.flags & Centred) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        edit->setTextMargins(0, 0, 0, 0);
        return edit;
    }
    case Kind::Memo: {
        auto *memo = new QPlainTextEdit(text, parent);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return memo;
    }
    case Kind::MemoScroll: {
        auto *record = new RecordView(parent);
        record->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        record->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return record;
    }
    case Kind::Button:
        return new QPushButton(text, parent);
    case Kind::Combo: {
        auto *combo = new QComboBox(parent);
        combo->setStyle(FormComboStyle::instance());
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(QString::fromUtf8(c.items).split(QLatin1Char('|')));
        combo->setCurrentIndex(combo->findText(text));
        combo->setEditText(text);
        combo->lineEdit()->setCursorPosition(0);
        return combo;
    }
    case Kind::Line:
        return new LineWidget(QPoint(Pixels(c.left), Pixels(c.top)), QPoint(Pixels(c.width), Pixels(c.height)), parent);
    case Kind::Picture:
        return new QWidget(parent);
    case Kind::Lamp: {
        auto *image = new QLabel(parent);
        image->setPixmap(LampPixmap(QString::fromLatin1(c.name)));
        // A disc that fills its square hides all behind it: coming to the front repaints only itself.
        if (!image->pixmap().hasAlphaChannel())
            image->setAttribute(Qt::WA_OpaquePaintEvent);
        return image;
    }
    }
    return nullptr;
}

// "设置" and "读" repeat down the form: their names say the row too ("设置 模式设置").
// Their captions never change, so a name set once stays true.
void NameRowButton(QPushButton *button, const QString &words)
{
    const QString caption = button->text();
    if (caption.size() < words.size() && words.startsWith(caption))
        button->setAccessibleName(caption + QLatin1Char(' ') + words.mid(caption.size()));
}

// Captions are left to Qt, which reads them as they are now.
void ApplyAccessibility(const Control &c, QWidget *widget)
{
    if (!c.accessible)
        return;
    const QString words = QString::fromUtf8(c.accessible);
    switch (c.kind) {
    case Kind::Text:
    case Kind::Memo:
    case Kind::MemoScroll:
        widget->setAccessibleName(words);
        break;
    case Kind::Combo:
        widget->setAccessibleName(words);
        static_cast<QComboBox *>(widget)->lineEdit()->setAccessibleName(words);
        break;
    case Kind::Button:
        widget->setAccessibleDescription(words);
        NameRowButton(static_cast<QPushButton *>(widget), words);
        break;
    case Kind::Label:
        AccessibleNames::NameByWordsAndCaption(static_cast<QLabel *>(widget), words);
        break;
    case Kind::Lamp:
        AccessibleNames::NameLamp(static_cast<QLabel *>(widget), words);
        break;
    case Kind::Frame:
    case Kind::Line:
    case Kind::Picture:
        break;
    }
}

// A label is drawn from its top, as the form's labels always were; one lower than
// its font's line would lose the ink's bottom rows there, so it is centred instead.
void FitLineHeight(QLabel *label)
{
    if (label->fontMetrics().height() > label->contentsRect().height())
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void ApplyLook(const Control &c, QWidget *widget)
{
    if (c.flags & RedText)
        SetTextColour(widget, QColor(255, 0, 0));
    if (c.flags & BlueText)
        SetTextColour(widget, QColor(0, 0, 255));
    if (c.flags & MenuText)
        SetTextColour(widget, widget->palette().color(QPalette::ButtonText));
    if (c.flags & Opaque)
        widget->setAutoFillBackground(true);
    if (c.flags & UnitFont)
        SetFont(widget, {QStringLiteral("Arial")}, 10.5, false);
    if (c.flags & HintFont)
        SetFont(widget, {QStringLiteral("Arial")}, 9, false);
    if (c.flags & UploadFont)
        SetFont(widget, {QStringLiteral("宋体"), QStringLiteral("SimSun")}, 14.25, true);
    if (c.flags & WideBlanks)
        SetFont(widget, {QStringLiteral("SimSun")}, 9, false);
    if (c.flags & Hidden)
        widget->setVisible(false);
}

// The label in a box's row just left of it, as a screen reader relates them.
const Control *LabelOf(const Control &box)
{
    const Control *label = nullptr;
    for (const Control &c : Controls) {
        if (c.kind == Kind::Label && c.parent && qstrcmp(c.parent, box.parent) == 0 && c.top == box.top
            && c.left < box.left && (!label || c.left > label->left))
            label = &c;
    }
    return label;
}

void SetBuddies(QWidget *window)
{
    for (const Control &c : Controls) {
        if (c.kind != Kind::Text && c.kind != Kind::Combo)
            continue;
        if (const Control *label = LabelOf(c))
            window->findChild<QLabel *>(QString::fromLatin1(label->name))
                ->setBuddy(window->findChild<QWidget *>(QString::fromLatin1(c.name)));
    }
}

// The one colour that frame paints as its own ground within rect, if it has one. Only
// rect is painted: a frame's whole ground would be an image of up to half a megabyte,
// held while the window's memory is at its peak.
std::optional<QRgb> GroundColour(QGroupBox *frame, const QRect &rect)
{
    if (rect.isEmpty() || !frame->rect().contains(rect))
        return std::nullopt;
    QImage ground(rect.size(), QImage::Format_RGB32);
    frame->render(&ground, QPoint(), QRegion(rect), QWidget::DrawWindowBackground);
    const QRgb first = ground.pixel(0, 0);
    for (int y = 0; y < ground.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(ground.constScanLine(y));
        for (int x = 0; x < ground.width(); ++x)
            if (row[x] != first)
                return std::nullopt;
    }
    return first;
}

bool OverlapsLowerSibling(const QObjectList &siblings, qsizetype index, const QRect &rect)
{
    for (qsizetype i = 0; i < index; ++i) {
        const auto *lower = qobject_cast<const QWidget *>(siblings.at(i));
        if (lower && !lower->isHidden() && lower->geometry().intersects(rect))
            return true;
    }
    return false;
}

// A label or box that lets its frame show through repaints the frame under it at
// every change of its text. Where the frame is one colour beneath it, it fills
// itself with that colour instead: the same pixels, and only its own repainted.
void FillOverFrames(QWidget *window)
{
    for (QGroupBox *frame : window->findChildren<QGroupBox *>()) {
        const QObjectList &children = frame->children();
        for (qsizetype i = 0; i < children.size(); ++i) {
            auto *widget = qobject_cast<QWidget *>(children.at(i));
            if (!qobject_cast<QLabel *>(widget) && !qobject_cast<QLineEdit *>(widget))
                continue;
            if (OverlapsLowerSibling(children, i, widget->geometry()))
                continue;
            const std::optional<QRgb> colour = GroundColour(frame, widget->geometry());
            if (!colour)
                continue;
            // A role the style draws nothing else with: a box's frame is drawn from its Window colour.
            QPalette palette = widget->palette();
            palette.setColor(QPalette::AlternateBase, QColor(*colour));
            widget->setPalette(palette);
            widget->setBackgroundRole(QPalette::AlternateBase);
            widget->setAutoFillBackground(true);
        }
    }
}

} // namespace

int Pixels(int twips)
{
    return int(std::lround(double(twips) / TwipsPerPixel));
}

QFont FormFont()
{
    // A font database may list a family under its local name only (文泉驿微米黑 in a
    // Chinese locale), so the names go to Qt's matcher, which knows every name a
    // family has, rather than being looked up in families(). Each miss before a
    // match costs a search of the database. Built once; Qt caches the match, so
    // the form's controls cost one look-up.
    static const QFont form = [] {
        QFont font = QApplication::font();
        font.setFamilies(FormFamilies());
        font.setPointSizeF(9);
        return font;
    }();
    return form;
}

void Build(QWidget *window)
{
    std::vector<QWidget *> lines;
    for (const Control &c : Controls) {
        QWidget *parent = c.parent ? window->findChild<QWidget *>(QString::fromLatin1(c.parent)) : window;
        Q_ASSERT(parent);
        QWidget *widget = Create(c, parent);
        widget->setObjectName(QString::fromLatin1(c.name));
        if (c.kind != Kind::Line)
            widget->setGeometry(PixelRect(c));
        else
            lines.push_back(widget);
        ApplyLook(c, widget);
        if (c.kind == Kind::Label)
            FitLineHeight(static_cast<QLabel *>(widget));
        ApplyAccessibility(c, widget);
    }
    // Drawn over what they cross, so that a control filling its own ground does not hide them.
    for (QWidget *line : lines)
        line->raise();
    // Only repaints gain from it, and finding the frames' ground paints every frame once.
    AfterFirstPaint(window, [window] { FillOverFrames(window); });
    SetBuddies(window);
    FocusChain::Install(window);
}

} // namespace FormLayout
