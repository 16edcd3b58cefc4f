/*
 * Sends three fixed paths through `MyGet` without a query of its own, so only token and language
 * go along.
 */
#include "providers/recommand_provider.h"

QCoro::Task<kit::HttpReply> RecommandProvider::getRecommand() {
    return MyGet(QStringLiteral("/app_tv_v1/home/Home"));
}

QCoro::Task<kit::HttpReply> RecommandProvider::updateApp() {
    return MyGet(QStringLiteral("/app_tv_v1/home/App_update"));
}

QCoro::Task<kit::HttpReply> RecommandProvider::updateMacWindowsApp() {
    return MyGet(QStringLiteral("/app_tv_v1/home/App_winmac_update"));
}
