#pragma once
// A coroutine's result, waited for with the event loop running. Unlike
// QCoro::waitFor it needs no default-constructible result (Expected has none).
#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <optional>
#include <utility>

namespace testsupport {

template <typename T>
T awaitTask(QCoro::Task<T> &&task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto done = task.then([&](T value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}

template <typename T>
T awaitTask(QCoro::Task<T> &task)
{
    return awaitTask(std::move(task));
}

} // namespace testsupport
