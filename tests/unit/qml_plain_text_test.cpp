// SPDX-License-Identifier: GPL-3.0-or-later
// Every Text and Label of the views draws plain text. The views show names that come from directories,
// feeds, tags and servers; a text element left at its default format takes "<img src=…>" in such a name
// as markup and loads the picture, so this check reads the compiled-in view sources and fails on any
// text element that does not say textFormat: Text.PlainText.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Block {
    bool textElement = false;
    int line = 0;
    QString direct; ///< what stands in the block outside its nested blocks
};

/// "file:line" of every Text or Label block in @p source that does not set the plain format.
QStringList textElementsWithoutPlainFormat(const QString& file, const QString& source) {
    static const QRegularExpression plain(QStringLiteral(R"((^|[\s;{])textFormat\s*:\s*Text\.PlainText\b)"));
    static const QRegularExpression opener(QStringLiteral(R"((^|[^\w.])(Text|Label)\s*$)"));
    QStringList faults;
    QList<Block> stack{Block{}};
    QString pending; // the text since the last brace, to tell what a "{" opens
    int line = 1;
    const int n = int(source.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = source[i];
        if (c == QLatin1Char('\n'))
            ++line;
        if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('/')) {
            while (i + 1 < n && source[i + 1] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('*')) {
            for (i += 2; i + 1 < n && !(source[i] == QLatin1Char('*') && source[i + 1] == QLatin1Char('/'));
                 ++i)
                line += source[i] == QLatin1Char('\n');
            ++i;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            for (++i; i < n && source[i] != c; ++i) {
                if (source[i] == QLatin1Char('\\'))
                    ++i;
                else if (source[i] == QLatin1Char('\n'))
                    ++line;
            }
            stack.last().direct += QStringLiteral("\"\"");
            pending += QStringLiteral("\"\"");
            continue;
        }
        if (c == QLatin1Char('{')) {
            stack.append(Block{opener.match(pending).hasMatch(), line, {}});
            pending.clear();
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (stack.size() > 1) {
                const Block done = stack.takeLast();
                if (done.textElement && !plain.match(done.direct).hasMatch())
                    faults << QStringLiteral("%1:%2").arg(file).arg(done.line);
            }
            pending.clear();
            continue;
        }
        stack.last().direct += c;
        pending += c;
    }
    return faults;
}

} // namespace

TEST(QmlPlainText, theCheckTellsPlainFromDefaultText) {
    const QString source = QStringLiteral(R"(Item {
    // Label { text: "a comment" }
    Label {
        textFormat: Text.PlainText
        text: "{ Text {"
        Text { text: station.name }
    }
    Row { Label { id: a; textFormat: Text.PlainText; text: x } }
    contentItem: Label {
        text: { return "b" }
        Rectangle { textFormat: Text.PlainText }
    }
    component Caption: Text { textFormat: Text.RichText }
    Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
})");
    EXPECT_EQ(
        textElementsWithoutPlainFormat(QStringLiteral("v.qml"), source),
        (QStringList{QStringLiteral("v.qml:6"), QStringLiteral("v.qml:9"), QStringLiteral("v.qml:13")}));
}

TEST(QmlPlainText, everyTextElementOfTheViewsDrawsPlainText) {
    QStringList files;
    QStringList faults;
    QDirIterator it(QStringLiteral(":/Tembro"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files << path;
        faults << textElementsWithoutPlainFormat(path, QString::fromUtf8(file.readAll()));
    }
    // The views are really there to read (a shared widget and a screen among them).
    EXPECT_TRUE(files.contains(QStringLiteral(":/Tembro/SongTile.qml")))
        << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral(":/Tembro/RadioScreen.qml")));
    EXPECT_TRUE(faults.isEmpty()) << "text elements without textFormat: Text.PlainText: "
                                  << faults.join(QStringLiteral(", ")).toStdString();
}
