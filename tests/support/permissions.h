// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// For as long as it lives, a file's mode bits hold for the calling thread even when it runs as
// root: the two capabilities that override them are taken out of the thread's effective set
// and given back at the end. A folder of mode 000 then cannot be listed, as for any user.
class ModeBitsHold
{
public:
    ModeBitsHold()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = { saved_[0], saved_[1] };
        const unsigned overriding = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        reduced[0].effective &= ~overriding;
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~ModeBitsHold()
    {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    ModeBitsHold(const ModeBitsHold&) = delete;
    ModeBitsHold& operator=(const ModeBitsHold&) = delete;

private:
    __user_cap_header_struct header_ { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved_[2] {};
    bool changed_ = false;
};
