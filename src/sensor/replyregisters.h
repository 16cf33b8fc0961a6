#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Panel;

// The register values of a function-03 reply, in order: as many pairs as its byte
// count announces, but only whole pairs that were received. 65535 reads as 0.
QList<quint16> ReplyRegisters(const QByteArray &received);
// How many ReplyRegisters gives, and the index-th of them, without a list.
int ReplyRegisterCount(const QByteArray &received);
quint16 ReplyRegisterAt(const QByteArray &received, int index);

// What a decoder writes into txtValue(0) to txtValue(15); indexes always lie in that range.
struct ValueWrite
{
    int index;
    QString text;
};

struct ValueWrites
{
    QList<ValueWrite> texts;
    QList<int> black;
};

void ApplyValueWrites(Panel &panel, const ValueWrites &writes);

constexpr int ValueBoxCount = 16;
