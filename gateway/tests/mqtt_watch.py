"""A real mosquitto broker on a loopback address of the test, and
mosquitto_sub watching topics the way a user's client would."""
import os
import subprocess
import threading
import time

from conftest import port_open, wait_for


class Broker:
    def __init__(self, tmp, host, port=1883):
        self.host, self.port = host, port
        self.conf = tmp / f"mosquitto-{host}.conf"
        self.conf.write_text(f"listener {port} {host}\nallow_anonymous true\npersistence false\n")
        self.log = tmp / f"mosquitto-{host}.log"
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(["mosquitto", "-c", str(self.conf)], stdout=open(self.log, "ab"),
                                     stderr=subprocess.STDOUT)
        wait_for(lambda: port_open(self.host, self.port), what="mosquitto")
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)

    def publish(self, topic, payload):
        subprocess.run(["mosquitto_pub", "-h", self.host, "-p", str(self.port), "-t", topic, "-m", payload, "-q", "1"],
                       check=True, timeout=10)


class Watch:
    """mosquitto_sub on some topics; every message kept as (topic, bytes)."""

    def __init__(self, broker, *topics):
        self.broker = broker
        self.ready_topic = f"_test/ready/{os.getpid()}/{id(self)}"
        args = ["mosquitto_sub", "-h", broker.host, "-p", str(broker.port), "-F", "%t %x", "-t", self.ready_topic]
        for t in topics:
            args += ["-t", t]
        self.messages = []
        self.lock = threading.RLock()
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # Subscribed once our own message comes back.
        end = time.monotonic() + 20
        while not self.find(self.ready_topic):
            assert time.monotonic() < end, "mosquitto_sub did not subscribe"
            broker.publish(self.ready_topic, "x")
            time.sleep(0.1)

    def _read(self):
        for line in self.proc.stdout:
            topic, _, payload = line.decode().rstrip("\n").partition(" ")
            with self.lock:
                self.messages.append((topic, bytes.fromhex(payload)))

    def find(self, topic, predicate=lambda payload: True):
        with self.lock:
            return [p for t, p in self.messages if t == topic and predicate(p)]

    def wait(self, topic, predicate=lambda payload: True, timeout=30):
        return wait_for(lambda: self.find(topic, predicate), timeout, f"a message on {topic}")[0]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
