/*
 * Runs a job on a worker thread while the interface thread goes on handling events other than user
 * input, and rethrows the job's exception in the caller; called from another thread, or without an
 * application, it runs the job in place.
 */
#include "app/forms/off_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <thread>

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
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: delivered once the loop runs, even when the job ends before it starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The join makes failure readable here and ends the thread before the locals it refers to.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace forms
