/*
 * Words the refusal for a window that wants the serial line, naming the holder; a new LineUser
 * needs its own case here.
 */
#include "app/linebusytext.h"

QString LineBusyText(ToolSession::LineUser holder)
{
    QString window;
    switch (holder) {
    case ToolSession::LineUser::Finder:
        window = QStringLiteral("查找传感器");
        break;
    case ToolSession::LineUser::Fleet:
        window = QStringLiteral("多传感器");
        break;
    case ToolSession::LineUser::Provisioning:
        window = QStringLiteral("批量编址");
        break;
    }
    return QStringLiteral("串口正在被“%1”使用，请等它结束后再开始。").arg(window);
}
