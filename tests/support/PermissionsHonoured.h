#ifndef PERMISSIONSHONOURED_H
#define PERMISSIONSHONOURED_H

// Root's right to ignore file permissions (CAP_DAC_OVERRIDE) taken away, so
// that what the user may not write is not written, as for a normal user. A
// normal user has nothing to give up. Capabilities belong to a thread: the
// others keep theirs.

#include <functional>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace permissions_detail {

// Takes the right from the calling thread's effective set, and from its
// permitted set too when forGood (no way back then). saved gets the sets
// as they were. True when the thread lacks the right afterwards.
inline bool dropDacOverride(bool forGood, __user_cap_data_struct saved[2], bool *dropped)
{
    *dropped = false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &header, saved) != 0)
        return false;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &= ~bit;
    if (forGood)
        reduced[0].permitted &= ~bit;
    if (reduced[0].effective == saved[0].effective && reduced[0].permitted == saved[0].permitted)
        return true;
    *dropped = syscall(SYS_capset, &header, reduced) == 0;
    return *dropped;
}

} // namespace permissions_detail

// On the calling thread while it lives, from the effective set: what open,
// mkdir and rename go by. access(2) judges a real root by the permitted set
// and still lets it write.
class PermissionsHonoured
{
public:
    PermissionsHonoured() { m_ok = permissions_detail::dropDacOverride(false, m_saved, &m_dropped); }
    ~PermissionsHonoured()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (m_dropped)
            syscall(SYS_capset, &header, m_saved);
    }
    PermissionsHonoured(const PermissionsHonoured &) = delete;
    PermissionsHonoured &operator=(const PermissionsHonoured &) = delete;
    bool ok() const { return m_ok; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
    bool m_ok = false;
};

// Runs work on a thread of its own that has lost the right for good, from
// its permitted set too, so that access(2) refuses as well; the thread ends
// with work. False, with work not run, when the right could not be taken.
inline bool runHonouringPermissions(const std::function<void()> &work)
{
    bool ok = false;
    std::thread thread([&] {
        __user_cap_data_struct saved[2] = {};
        bool dropped = false;
        ok = permissions_detail::dropDacOverride(true, saved, &dropped);
        if (ok)
            work();
    });
    thread.join();
    return ok;
}

#endif // PERMISSIONSHONOURED_H
