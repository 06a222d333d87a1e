// The project's setup installs Debian's nodejs and npm (for `npm ci`) only where no npm command
// is found: a node from elsewhere brings its own npm, which Debian's npm package conflicts with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { symlinkSync, rmSync } from 'node:fs';
import path from 'node:path';
import { ROOT, tempDir } from './support.mjs';

// What `scripts/install-packages --print web` would install with `PATH` as given.
function wanted(PATH) {
  const out = execFileSync('bash', [path.join(ROOT, 'scripts/install-packages'), '--print', 'web'],
                           { env: { PATH }, encoding: 'utf8' });
  return out.split('\n').filter((line) => line !== '');
}

test('Debian\'s npm is wanted only where no npm command is found', () => {
  const bin = tempDir('zumplek-path-');
  try {
    // A PATH with only the tools the script runs, and no npm.
    for (const tool of ['bash', 'dirname', 'dpkg-query']) {
      symlinkSync(execFileSync('bash', ['-c', `command -v ${tool}`], { encoding: 'utf8' }).trim(),
                  path.join(bin, tool));
    }
    assert.ok(wanted(bin).includes('npm'), wanted(bin).join(' '));
    // This machine's PATH has an npm (the tests run through it): Debian's is not wanted.
    execFileSync('bash', ['-c', 'command -v npm'], { env: process.env });
    assert.ok(!wanted(process.env.PATH).includes('npm'));
  } finally {
    rmSync(bin, { recursive: true, force: true });
  }
});
