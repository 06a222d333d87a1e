// The SCORM 1.2 package as a learning platform reads it: its manifest well-formed and valid
// against the published SCORM 1.2 schemas (web/scorm12/) by xmllint, each
// element the content packaging rules require present, every file it names in the zip, and
// the same bytes from the same inputs. A settings file given to the build is the page's block.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { ROOT, PAGE, tempDir } from './support.mjs';

const BUILD = path.dirname(PAGE);
const PACKAGE = path.join(BUILD, 'zumplek-scorm12.zip');
const SCHEMAS = path.join(ROOT, 'web/scorm12');
const NS = {
  imscp: 'http://www.imsproject.org/xsd/imscp_rootv1p1p2',
  adlcp: 'http://www.adlnet.org/xsd/adlcp_rootv1p2',
  imsmd: 'http://www.imsglobal.org/xsd/imsmd_rootv1p2p1',
};

let dir, manifest;
before(() => {
  dir = tempDir('zumplek-package-');
  execFileSync('unzip', ['-q', PACKAGE, '-d', path.join(dir, 'package')]);
  manifest = path.join(dir, 'package/imsmanifest.xml');
});
after(() => rmSync(dir, { recursive: true, force: true }));

function entries(zip) {
  return execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8' }).split('\n').filter((l) => l !== '');
}

// The value of an XPath expression over the manifest (namespaces bound as in NS).
function xpath(expression) {
  // xmllint binds prefixes only in its shell: the expression names elements by namespace.
  const named = expression.replace(/(imscp|adlcp|imsmd):([a-z_.]+)/g,
    (all, prefix, name) => `*[local-name()='${name}' and namespace-uri()='${NS[prefix]}']`);
  return execFileSync('xmllint', ['--xpath', named, manifest], { encoding: 'utf8' }).trim();
}

test('the manifest is at the zip\'s root, well-formed and valid against the SCORM 1.2 schemas', () => {
  assert.equal(entries(PACKAGE)[0], 'imsmanifest.xml');
  execFileSync('xmllint', ['--noout', '--nonet', manifest]);
  // One schema that imports the three the manifest uses, as the platform's validator reads them.
  const schemas = path.join(dir, 'schemas');
  execFileSync('mkdir', [schemas]);
  for (const file of ['imscp_rootv1p1p2.xsd', 'adlcp_rootv1p2.xsd', 'imsmd_rootv1p2p1.xsd', 'ims_xml.xsd']) {
    copyFileSync(path.join(SCHEMAS, file), path.join(schemas, file));
  }
  writeFileSync(path.join(schemas, 'all.xsd'), `<?xml version="1.0"?>
<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:zumplek:scorm12">
  <xsd:import namespace="${NS.imscp}" schemaLocation="imscp_rootv1p1p2.xsd"/>
  <xsd:import namespace="${NS.adlcp}" schemaLocation="adlcp_rootv1p2.xsd"/>
  <xsd:import namespace="${NS.imsmd}" schemaLocation="imsmd_rootv1p2p1.xsd"/>
</xsd:schema>
`);
  const validate = (file) => {
    try {
      execFileSync('xmllint', ['--noout', '--nonet', '--schema', path.join(schemas, 'all.xsd'), file],
                   { stdio: 'pipe' });
      return true;
    } catch (error) {
      return String(error.stderr);
    }
  };
  assert.equal(validate(manifest), true);
  // The check sees a wrong value: a resource type that the schema does not know.
  const wrong = path.join(dir, 'wrong.xml');
  writeFileSync(wrong, readFileSync(manifest, 'utf8').replace('scormtype="sco"', 'scormtype="page"'));
  assert.match(String(validate(wrong)), /scormtype.*not an element of the set/);
});

// What the schema leaves open and the content packaging rules still require, with the values
// this package promises.
test('every element the SCORM 1.2 package needs is there, with its value', () => {
  const CASES = [
    ['the manifest\'s identifier', 'string(/imscp:manifest/@identifier)', 'ZUMPLEK-VEGYJELEK'],
    ['the metadata\'s schema', 'string(/imscp:manifest/imscp:metadata/imscp:schema)', 'ADL SCORM'],
    ['the schema version', 'string(/imscp:manifest/imscp:metadata/imscp:schemaversion)', '1.2'],
    ['the language', 'string(//imsmd:lom/imsmd:general/imsmd:language)', 'hu'],
    ['the organizations', 'count(/imscp:manifest/imscp:organizations/imscp:organization)', '1'],
    ['the default organization is the one there',
     'string(/imscp:manifest/imscp:organizations/@default) = string(//imscp:organization/@identifier)', 'true'],
    ['the organization\'s title', 'string(//imscp:organization/imscp:title)', 'ZUMPLEK – vegyjelek'],
    ['the items', 'count(//imscp:organization/imscp:item)', '1'],
    ['the item\'s identifier', 'string(//imscp:item/@identifier)', 'ZUMPLEK-ITEM'],
    ['the item\'s title', 'string(//imscp:item/imscp:title)', 'ZUMPLEK – vegyjelek'],
    ['the item names the resource',
     'string(//imscp:item/@identifierref) = string(//imscp:resource/@identifier)', 'true'],
    ['the resources', 'count(/imscp:manifest/imscp:resources/imscp:resource)', '1'],
    ['the resource\'s type', 'string(//imscp:resource/@type)', 'webcontent'],
    ['the resource is a SCO', `string(//imscp:resource/@*[local-name()='scormtype' and namespace-uri()='${NS.adlcp}'])`, 'sco'],
    ['the launch file', 'string(//imscp:resource/@href)', 'zumplek.html'],
    ['the launch file is among its files', 'string(//imscp:resource/imscp:file/@href)', 'zumplek.html'],
  ];
  for (const [name, expression, expected] of CASES) assert.equal(xpath(expression), expected, name);
});

test('every file the manifest names is in the zip, and the page is the built one', () => {
  const named = new Set();
  for (const attribute of ['href']) {
    const out = execFileSync('xmllint', ['--xpath', `//@${attribute}`, manifest], { encoding: 'utf8' });
    for (const m of out.matchAll(/href="([^"]*)"/g)) named.add(m[1]);
  }
  const locations = xpath("string(/*/@*[local-name()='schemaLocation'])").split(/\s+/);
  for (let i = 1; i < locations.length; i += 2) named.add(locations[i]);
  assert.deepEqual([...named].sort(), ['adlcp_rootv1p2.xsd', 'imscp_rootv1p1p2.xsd',
                                       'imsmd_rootv1p2p1.xsd', 'zumplek.html']);
  const inZip = new Set(entries(PACKAGE));
  for (const file of named) assert.ok(inZip.has(file), file);
  assert.ok(readFileSync(path.join(dir, 'package/zumplek.html')).equals(readFileSync(PAGE)));
  // The page fetches nothing: no address outside itself.
  assert.doesNotMatch(readFileSync(PAGE, 'utf8'), /\b(src|href)="(https?:)?\/\//);
});

test('the same inputs give the same package, byte for byte', () => {
  const again = path.join(dir, 'again', 'zumplek-scorm12.zip');
  const schemas = ['imscp_rootv1p1p2.xsd', 'adlcp_rootv1p2.xsd', 'imsmd_rootv1p2p1.xsd', 'ims_xml.xsd']
    .map((f) => path.join(SCHEMAS, f)).join('|');
  execFileSync('mkdir', ['-p', path.dirname(again)]);
  execFileSync('cmake', [`-DMANIFEST=${path.join(ROOT, 'web/imsmanifest.xml')}`, `-DPAGE=${PAGE}`,
                         `-DSCHEMAS=${schemas}`, '-DZIP=/usr/bin/zip', `-DOUT=${again}`,
                         '-P', path.join(ROOT, 'cmake/make_scorm_package.cmake')]);
  assert.ok(readFileSync(again).equals(readFileSync(PACKAGE)));
});

test('a settings file given to the build is the settings block of the page in the package', () => {
  const settings = path.join(dir, 'school.conf');
  writeFileSync(settings, '# Our school\nRESTART_WORD = tovabb\nQUIT_WORD = vege\n');
  const build = path.join(dir, 'build');
  execFileSync(path.join(ROOT, 'scripts/build-web'), ['--settings', settings, build],
               { stdio: ['ignore', 'ignore', 'pipe'] });
  const page = execFileSync('unzip', ['-p', path.join(build, 'zumplek-scorm12.zip'), 'zumplek.html'],
                            { encoding: 'utf8', maxBuffer: 1 << 26 });
  const block = page.match(/<script type="text\/plain" id="settings"[^>]*>\n([\s\S]*?)\n<\/script>/);
  assert.ok(block);
  assert.equal(block[1], readFileSync(settings, 'utf8'));
});
