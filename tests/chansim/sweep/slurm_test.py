#!/usr/bin/env python3
"""The Slurm driver of a sweep job folder, run for real on a single-node
Slurm that this test starts and stops.

usage: slurm_test.py CHANSIM

It makes a munge key, a slurm.conf with this host as controller and only
node (its own ports, state and spool folders in a temporary folder), starts
munged, slurmctld and slurmd in the foreground as child processes, waits
until the node is idle, submits DIR/slurm-array.sbatch with sbatch --wait,
collects the results and compares them with the sweep run in one process.
Then it cancels a running array task with scancel (SIGTERM, as at a time
limit or a pre-emption), submits the script again, and checks that the
task was continued from its partial counts, the finished one skipped, and
the merged shards print the plain run's bytes.
The daemons it started are stopped on every way out. Needs root and the
Debian packages slurm-wlm and munge; otherwise it reports a skip (77).
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweep_test  # noqa: E402  (the table helpers)

SKIP = 77
DAEMONS = ('munged', 'slurmctld', 'slurmd')


def skip(reason):
    print('SKIP: ' + reason)
    sys.exit(SKIP)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def slurm_conf(root, host, cpus, sock):
    return '\n'.join([
        'ClusterName=chansimtest',
        'SlurmctldHost=%s(127.0.0.1)' % host,
        'SlurmUser=root',
        'SlurmdUser=root',
        'SlurmctldPort=%d' % free_port(),
        'SlurmdPort=%d' % free_port(),
        'AuthType=auth/munge',
        'CredType=cred/munge',
        'AuthInfo=socket=%s' % sock,
        'StateSaveLocation=%s/state' % root,
        'SlurmdSpoolDir=%s/spool' % root,
        'SlurmctldPidFile=%s/slurmctld.pid' % root,
        'SlurmdPidFile=%s/slurmd.pid' % root,
        'SlurmctldLogFile=%s/slurmctld.log' % root,
        'SlurmdLogFile=%s/slurmd.log' % root,
        'ProctrackType=proctrack/linuxproc',
        'TaskPlugin=task/none',
        'MpiDefault=none',
        'SchedulerType=sched/builtin',
        'SelectType=select/cons_tres',
        'SelectTypeParameters=CR_CPU',
        'ReturnToService=2',
        'JobAcctGatherType=jobacct_gather/none',
        'AccountingStorageType=accounting_storage/none',
        'SlurmctldTimeout=30',
        'SlurmdTimeout=30',
        'InactiveLimit=0',
        'MinJobAge=30',
        'KillWait=5',
        'Waittime=0',
        'NodeName=%s NodeAddr=127.0.0.1 CPUs=%d State=UNKNOWN' % (host, cpus),
        'PartitionName=test Nodes=%s Default=YES MaxTime=INFINITE State=UP' % host,
        '',
    ])


def shard_of(chansim, counts):
    """The chansim process writing the counts file, or None."""
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % name, 'rb') as f:
                args = f.read().split(b'\0')
        except OSError:
            continue
        if args[0] == chansim.encode() and counts.encode() in args:
            return int(name)
    return None


def cancelled_task(chansim, tools, env, work):
    """A task cancelled half way keeps its counts so far; resubmitted, it
    continues from them."""
    ini = os.path.join(work, 'uncoded.ini')
    folder = os.path.join(work, 'cancelled')
    run = sweep_test.run
    status, _, err = run([chansim, 'sweep', ini, '--ebn0', '4', '--max-blocks', '200000000',
                          '--jobs', folder, '--shards', '2'], work)
    sweep_test.check(status == 0, 'jobs status %d: %s' % (status, err))
    p = subprocess.run([tools['sbatch'], '--parsable', '--chdir=/',
                        os.path.join(folder, 'slurm-array.sbatch')],
                       env=env, capture_output=True, text=True, timeout=60)
    sweep_test.check(p.returncode == 0, 'sbatch status %d: %s' % (p.returncode, p.stderr))
    job = p.stdout.strip().split(';')[0]
    # The first task's chansim, once it has run for a while of processor
    # time, is cancelled as Slurm cancels a job: SIGTERM to its processes.
    # slurmstepd leaves the daemon's tree: the task is found by its counts
    # file's path, which is this test's own.
    shard, end = None, time.time() + 120
    while time.time() < end:
        shard = shard or shard_of(chansim, os.path.join(folder, 'results', 'p0001-s0001.json'))
        if shard is not None and sweep_test.cpu_seconds(shard) >= 1.0:
            break
        time.sleep(0.02)
    sweep_test.check(shard is not None, 'the first task was not seen running')
    subprocess.run([tools['scancel'], job + '_1'], env=env, timeout=60)
    end = time.time() + 120
    while time.time() < end:
        q = subprocess.run([tools['squeue'], '-h', '-j', job], env=env, capture_output=True,
                           text=True)
        if q.returncode == 0 and not q.stdout.strip():
            break
        time.sleep(0.5)
    results = os.path.join(folder, 'results')
    first = os.path.join(results, 'p0001-s0001.json')
    second = os.path.join(results, 'p0001-s0002.json')
    sweep_test.check(not os.path.exists(first) and os.path.exists(first + '.partial') and
                     os.path.exists(second),
                     'after scancel: %r' % sorted(os.listdir(results)))
    stamp = os.stat(second).st_mtime_ns
    p = subprocess.run([tools['sbatch'], '--wait', '--chdir=/',
                        os.path.join(folder, 'slurm-array.sbatch')],
                       env=env, capture_output=True, text=True, timeout=240)
    sweep_test.check(p.returncode == 0, 'sbatch --wait again: %d %s' % (p.returncode, p.stderr))
    sweep_test.check(os.stat(second).st_mtime_ns == stamp, 'the finished task ran again')
    with open(os.path.join(folder, 'logs', 'p0001-s0001.err')) as f:
        said = f.read()
    sweep_test.check(said.startswith('chansim: continuing blocks 1:100000000 from block '),
                     'the resubmitted task did not continue: %r' % said)
    status, merged, err = run([chansim, 'merge', first, second], work)
    status2, plain, err2 = run([chansim, os.path.join(folder, 'points', 'p0001.ini')], work)
    sweep_test.check(status == 0 and status2 == 0 and merged and merged == plain,
                     'merged shards after scancel differ from the plain run: %s %s' % (err, err2))


def main():
    chansim = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        skip('not root: a test Slurm needs root to start slurmd')
    tools = {name: shutil.which(name) or shutil.which(name, path='/usr/sbin:/usr/bin')
             for name in DAEMONS + ('sbatch', 'sinfo', 'scancel', 'squeue')}
    missing = [n for n, p in tools.items() if p is None]
    if missing:
        skip('missing ' + ', '.join(missing) + ' (Debian packages slurm-wlm, munge)')

    root = tempfile.mkdtemp(prefix='chansim-slurm-')
    os.chmod(root, 0o755)
    started = []
    try:
        for sub in ('state', 'spool', 'munge', 'work'):
            os.mkdir(os.path.join(root, sub))
        os.chmod(os.path.join(root, 'munge'), 0o700)
        key = os.path.join(root, 'munge', 'munge.key')
        with open(key, 'wb') as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        sock = os.path.join(root, 'munge', 'munge.socket')
        host = socket.gethostname().split('.')[0]
        conf = os.path.join(root, 'slurm.conf')
        with open(conf, 'w') as f:
            f.write(slurm_conf(root, host, min(os.cpu_count() or 1, 4), sock))
        env = dict(os.environ, SLURM_CONF=conf)
        logs = open(os.path.join(root, 'daemons.log'), 'wb')

        def start(args):
            p = subprocess.Popen(args, stdout=logs, stderr=logs, env=env,
                                 start_new_session=True)
            started.append(p)
            return p

        start([tools['munged'], '-F', '--force', '--socket=' + sock, '--key-file=' + key,
               '--pid-file=' + os.path.join(root, 'munge', 'munged.pid'),
               '--log-file=' + os.path.join(root, 'munge', 'munged.log'),
               '--seed-file=' + os.path.join(root, 'munge', 'munged.seed')])
        for _ in range(100):
            if os.path.exists(sock):
                break
            time.sleep(0.05)
        start([tools['slurmctld'], '-D', '-i', '-f', conf])
        start([tools['slurmd'], '-D', '-f', conf])

        deadline = time.time() + 60
        state = ''
        while time.time() < deadline:
            p = subprocess.run([tools['sinfo'], '-h', '-N', '-o', '%T'], env=env,
                               capture_output=True, text=True)
            state = p.stdout.strip()
            if state == 'idle':
                break
            if any(d.poll() is not None for d in started):
                break
            time.sleep(0.5)
        if state != 'idle':
            logs.flush()
            with open(os.path.join(root, 'daemons.log'), 'rb') as f:
                print(f.read().decode('utf-8', 'replace')[-3000:])
            for name in ('slurmctld.log', 'slurmd.log'):
                path = os.path.join(root, name)
                if os.path.exists(path):
                    with open(path) as f:
                        print(name + ':\n' + f.read()[-3000:])
            sweep_test.check(False, 'the test Slurm did not come up (node state %r)' % state)

        work = os.path.join(root, 'work')
        shutil.copy(os.path.join(sweep_test.HERE, 'uncoded.ini'), work)
        ini = os.path.join(work, 'uncoded.ini')
        folder = os.path.join(work, "slurm 'jobs'")
        run = sweep_test.run
        status, _, err = run([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks', '12000',
                              '--jobs', folder, '--shards', '2'], work)
        sweep_test.check(status == 0, 'jobs status %d: %s' % (status, err))
        status, direct, err = run([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks',
                                   '12000'], work)
        sweep_test.check(status == 0, 'direct sweep status %d: %s' % (status, err))
        # Submitted from another folder: Slurm's own log of each task is there.
        submitted = os.path.join(root, 'submitted')
        os.mkdir(submitted)
        p = subprocess.run([tools['sbatch'], '--wait', '--chdir=' + submitted,
                            os.path.join(folder, 'slurm-array.sbatch')],
                           env=env, capture_output=True, text=True, timeout=240)
        sweep_test.check(p.returncode == 0, 'sbatch --wait status %d: %s %s'
                         % (p.returncode, p.stdout, p.stderr))
        status, merged, err = run([chansim, 'sweep', '--collect', folder], work)
        sweep_test.check(status == 0, 'collect status %d: %s' % (status, err))
        sweep_test.check(sweep_test.without_times(merged) == sweep_test.without_times(direct),
                         'the Slurm results differ from the direct sweep')
        slurm_logs = sorted(n for n in os.listdir(submitted) if n.startswith('slurm-'))
        sweep_test.check(len(slurm_logs) == 4 and all(n.endswith(('_1.out', '_2.out', '_3.out',
                                                                   '_4.out')) for n in slurm_logs),
                         'Slurm logs of the tasks: %r' % slurm_logs)

        # A link that does not split: one job per point, submitted with
        # submit-slurm.sh, its CPUs per task the threads of each job, Slurm's
        # logs in the folder's logs/.
        rayleigh = os.path.join(work, 'rayleigh.ini')
        shutil.copy(os.path.join(sweep_test.EXAMPLES, 'two-branch-rayleigh', 'diplom.ini'), rayleigh)
        points = [chansim, 'sweep', rayleigh, '--param', 'A[151]', '--values', '0.5,0.9',
                  '--max-blocks', '3000']
        status, direct_points, err = run(points, work)
        sweep_test.check(status == 0, 'direct sweep of points: %d %s' % (status, err))
        folder = os.path.join(work, "per point $(touch PWNED-s) {}")
        status, _, err = run(points + ['--jobs', folder, '--job-time', '10'], work)
        sweep_test.check(status == 0, 'per-point jobs status %d: %s' % (status, err))
        noted = dict(env, CHANSIM=sweep_test.fake_program(work), REAL_CHANSIM=chansim,
                     CHANSIM_THREADS='2')
        p = subprocess.run([os.path.join(folder, 'submit-slurm.sh'), '--wait'], cwd='/',
                           env=noted, capture_output=True, text=True, timeout=240)
        sweep_test.check(p.returncode == 0, 'submit-slurm.sh --wait status %d: %s %s'
                         % (p.returncode, p.stdout, p.stderr))
        status, merged, err = run([chansim, 'sweep', '--collect', folder], work)
        sweep_test.check(status == 0 and sweep_test.without_times(merged) ==
                         sweep_test.without_times(direct_points),
                         'per-point jobs on Slurm: %d %s' % (status, err))
        with open(os.path.join(work, 'calls.txt')) as f:
            calls = f.read().splitlines()
        sweep_test.check(len(calls) == 2 and all(c.endswith('--threads 2') for c in calls),
                         'the jobs on Slurm ran with %r' % calls)
        slurm_logs = sorted(n for n in os.listdir(os.path.join(folder, 'logs'))
                            if n.startswith('slurm-'))
        sweep_test.check(len(slurm_logs) == 2, 'Slurm logs in logs/: %r' % slurm_logs)
        sweep_test.no_markers(work)

        cancelled_task(chansim, tools, env, work)

        # Job folders whose names, and their parent's, hold what a shell or
        # GNU parallel would run: every job runs, nothing named runs.
        parent = os.path.join(work, "slurm {} {%} {#} 'q' \"d\" ;x $(touch PWNED-p)")
        os.mkdir(parent)
        for name in ('{=system("touch PWNED-a")=} $(touch PWNED-b) `touch PWNED-c`',
                     'line\nbreak {} {.}\n', '-dash {1} Прогон é'):
            folder = os.path.join(parent, name)
            status, _, err = run([chansim, 'sweep', ini, '--ebn0', '0,4', '--max-blocks',
                                  '12000', '--jobs=' + folder, '--shards', '2'], work)
            sweep_test.check(status == 0, '%r: jobs status %d: %s' % (name, status, err))
            p = subprocess.run([tools['sbatch'], '--wait', '--chdir=' + work,
                                os.path.join(folder, 'slurm-array.sbatch')],
                               env=env, capture_output=True, text=True, timeout=240)
            sweep_test.check(p.returncode == 0, '%r: sbatch --wait status %d: %s %s'
                             % (name, p.returncode, p.stdout, p.stderr))
            status, merged, err = run([chansim, 'sweep', '--collect', folder], work)
            sweep_test.check(status == 0 and sweep_test.without_times(merged) ==
                             sweep_test.without_times(direct),
                             '%r: collect status %d: %s' % (name, status, err))
            sweep_test.no_markers(work)
    finally:
        for p in reversed(started):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
        for p in reversed(started):
            try:
                p.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        shutil.rmtree(root, ignore_errors=True)
    print('ok')


if __name__ == '__main__':
    main()
