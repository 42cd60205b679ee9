// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/off_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace forms {

void runOffInterfaceThread(const std::function<void()>& job)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        job();
        return;
    }
    QEventLoop loop;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Queued across the threads: the loop ends even when the job ends before it starts.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait(); // the loop also ends when the program quits
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace forms
