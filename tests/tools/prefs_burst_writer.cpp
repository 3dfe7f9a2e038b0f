// SPDX-License-Identifier: GPL-3.0-or-later
// Writes to a preferences store as fast as it can until killed. Prints "round N" after each round
// so the test can kill it in the middle of a later one. Every value written is "v<round>" (or the round as
// an integer, or a list of it), so a reader can tell a real value from damage.
#include "platform/preferences_store.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    SqlitePreferencesStore store(QString::fromLocal8Bit(argv[1]));
    const QString big(50000, QLatin1Char('x'));
    for (int64_t round = 0;; ++round) {
        // Results are not looked at: the test judges only what reached the file once this is killed.
        for (int k = 0; k < 8; ++k) {
            const QString key = QStringLiteral("k%1").arg(k);
            switch (k % 4) {
            case 0:
                (void)store.setString(key, QStringLiteral("v%1").arg(round));
                break;
            case 1:
                (void)store.setInt(key, round);
                break;
            case 2:
                (void)store.setStringList(
                    key, {QStringLiteral("v%1").arg(round), QStringLiteral("v%1").arg(round)});
                break;
            default:
                (void)store.setString(key, QStringLiteral("v%1").arg(round) + big);
            }
        }
        std::printf("round %lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
