/*
 * Environment handle over shared EnvData; end() frees the tables but keeps the data object, so
 * every handle sharing it sees it ended.
 */
#include "IloEnv.h"

#include "ConcertData.h"

IloEnv::IloEnv() : impl_(std::make_shared<concert::EnvData>()) {}

IloEnv::IloEnv(std::shared_ptr<concert::EnvData> impl) : impl_(std::move(impl)) {}

void IloEnv::end() {
    if (impl_) {
        impl_->End();
    }
}

bool IloEnv::isEnded() const { return !impl_ || impl_->ended; }

std::ostream& IloEnv::getNullStream() const { return concert::CheckEnv(impl_, "IloEnv::getNullStream").nullStream; }
